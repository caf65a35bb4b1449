// QueryWordList: the words a query tree searches for, as the search driver
// weighs them before the partitions compile the tree.
//
// CollectQueryWords appends, depth first with children in order:
//   word                    its lower-cased text;
//   quoted text             per token of the lower-cased text (the
//                           language's processor), its first variant as
//                           written, unless a further word form comes before
//                           it (then nothing); stop words are kept; where
//                           the tokenizer cuts words into pieces, the
//                           pieces joined into the words as written
//                           (JoinedPieces);
//   and, and not (both sides), or, near, terms side by side
//                           the words of every child;
//   typo, wildcard          every index word the edit-distance or wildcard
//                           enumeration yields, in its order;
//   anything else           nothing (comparisons, fields, phrase keywords,
//                           related documents, boolean groups).
// Repeated words are listed each time.
//
// The tree is only read; errors of the reader pass to the caller.
// REQUIRES: a LanguageProcessorTable exists.
#pragma once

#include <cstdint>
#include <vector>

#include "index/IndexReader.h"
#include "runtime/Text.h"
#include "search/query/QueryNode.h"

namespace Toveld {

// `reader` may be null (an empty index): enumerations then list nothing.
void CollectQueryWords(IndexReader* reader, const QueryNode* node, std::vector<WString>& words, int32_t language);

}  // namespace Toveld
