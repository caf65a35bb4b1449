// StoredWordsHitOf: the fields of a search hit that the stored-word
// analyses of the index read (IDocDataReader::CollectWords and
// CollectPhrases), taken from the search's own hit record.
#pragma once

#include "index/StoredWordsHit.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// A hit without a passage row counts as one whose passage was never
// written.
inline StoredWordsHit StoredWordsHitOf(const ScoredHit& hit) {
  return StoredWordsHit{hit.documentLength, hit.passageRow != nullptr ? hit.passageRow[0] : kUnwrittenPassageCell,
                        hit.finalScore, hit.bestSentenceScore};
}

}  // namespace Toveld
