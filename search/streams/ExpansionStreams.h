// The expansion builders: the postings of a query word together with the
// words that wildcard and thesaurus expansion added to it, merged by an or.
// The query hit iterator and the document score iterator use them.
//
// `reader` is the index's postings source; each call opens new streams that
// belong to the caller. Errors of the index files pass to the caller.
#pragma once

#include <span>

#include "index/PostingsSource.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// Without expansions, the reader's stream of `word` through the filter,
// unchanged; otherwise a WordFreqORStream of the word's stream and then one
// stream per expansion, in order, moved to its first document.
Ref<WordFreqStreamReader> MakeWordFreqStream(const WString& word,
                                             std::span<const WString> expansions,
                                             IPostingsSource& reader,
                                             const Ref<ISearchDocumentFilter>& filter);

// The same at the position level, with a WordPosORStream.
Ref<WordPosStreamReader> MakeWordPosStream(const WString& word,
                                           std::span<const WString> expansions,
                                           IPostingsSource& reader,
                                           const Ref<ISearchDocumentFilter>& filter);

}  // namespace Toveld
