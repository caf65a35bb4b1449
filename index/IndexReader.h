// IndexReader: the term-and-postings face of an index. It enumerates terms
// and opens the postings of one term with or without positions.
//
// A segment caches one reader over its files; an index of several parts
// reads them as one document-number space. Readers are shared between
// threads (interlocked count); each enumerator and stream they hand out is
// used by one thread. The postings of one term (GetWordFreqStream,
// GetWordPosStream) come from IPostingsSource, which the query side takes;
// a walk over the terms opens each term's postings from its enumerator
// (GetCurrentWordFreqStream), which knows where they lie, without looking
// the term up again.
// Enumerations by edit distance are declared with their cost record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "index/EditDistanceCosts.h"
#include "index/PostingsSource.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class IndexReader : public IPostingsSource {
 public:
  // The terms within a weighted edit distance of `term` (at most
  // `maxDistance`, each edit charged by `costs`).
  virtual Ref<WordStreamReader> GetEDWordStream(const WString& term, int32_t maxDistance,
                                                const EditDistanceCosts& costs) = 0;
  // Terms from the first term >= term on.
  virtual Ref<WordStreamReader> GetWordStream(const WString& term) = 0;
  // Every term, from the first.
  virtual Ref<WordStreamReader> GetAllWords() = 0;
  // The words matching a wildcard pattern (`n` is accepted and not used).
  virtual Ref<WordStreamReader> GetWildCardWordStream(const WString& pattern, int32_t n) = 0;
  // The ways to cut a run-together word into two dictionary words.
  virtual Ref<WordStreamReader> GetSpellingSplitWordStream(const WString& word) = 0;
  // The number of documents holding the term; 0 when it is absent.
  virtual int32_t GetDocFreq(const WString& term) = 0;
  // GetDocFreq of each of `terms` into the same place of `counts`. The
  // terms may come in any order and more than once; readers of term
  // dictionaries look them all up in one walk. REQUIRES: the spans are as
  // long.
  virtual void GetDocFreqs(std::span<const WString* const> terms, std::span<int32_t> counts) {
    for (size_t i = 0; i < terms.size(); ++i) counts[i] = GetDocFreq(*terms[i]);
  }
  // The same stream as GetWordFreqStream(words.GetWord(), filter). When
  // `words` came from this reader's GetAllWords or GetWordStream, the
  // postings are found from the enumerator's own position (no dictionary
  // lookup); any other enumerator's word is looked up. The stream does not
  // follow the enumerator: it may move on at once. REQUIRES: filter not null.
  virtual Ref<WordFreqStreamReader> GetCurrentWordFreqStream(WordStreamReader& words,
                                                             Ref<ISearchDocumentFilter> filter) {
    return GetWordFreqStream(words.GetWord(), std::move(filter));
  }
};

}  // namespace Toveld
