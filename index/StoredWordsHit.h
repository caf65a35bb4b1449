// StoredWordsHit: what the stored-word analyses of the search (related
// words, result clustering) read of one search hit, and the sentences
// near its best passage whose stored words they gather.
//
// The search copies these fields from its own hit record; the index never
// sees that record.
#pragma once

#include <cstdint>
#include <vector>

namespace Toveld {

struct StoredWordsHit {
  // The document's stored length (its sentence count, the title included).
  uint16_t documentLength = 0;
  // The first cell of the hit's passage row: the sentence number of its
  // best passage (1 the title, from 2 the body); any value above 32768
  // (the search's unwritten cell 0xF0F0) or 0 means no passage.
  uint16_t firstPassageCell = 0;
  double finalScore = 0.0;
  double bestSentenceScore = 0.0;
};

// The sentences near the hit's best passage, as ".drs" sentence indexes (0
// the title, j for sentence number j + 1): t = firstPassageCell - 1, the
// best passage's index; none when the hit has no passage; otherwise 0, then
// t - 1 when t > 1, t when t > 0, and t + 1 when it is below the document
// length. `best` receives t (unchanged when the list is empty).
std::vector<int32_t> HitSentences(const StoredWordsHit& hit, int32_t& best);

}  // namespace Toveld
