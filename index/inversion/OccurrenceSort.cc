/*
 * A counting sort over term ranks: the ids are ranked by text, their occurrences are counted, the
 * counts become run starts, and one pass copies the occurrences into their runs.
 */
#include "index/inversion/OccurrenceSort.h"

#include <algorithm>
#include <numeric>

namespace Toveld {

void SortForPostings(std::vector<TermOccurrence>& occurrences, const TermTable& terms) {
  const size_t termCount = terms.size();
  std::vector<uint32_t> byText(termCount);
  std::iota(byText.begin(), byText.end(), 0u);
  std::sort(byText.begin(), byText.end(), [&](uint32_t a, uint32_t b) { return terms.Term(a) < terms.Term(b); });
  std::vector<size_t> count(termCount, 0);
  for (const TermOccurrence& o : occurrences) ++count[o.termId];
  // Term of rank r fills [runStart[r], runStart[r + 1]); next[id] is the
  // slot of the term's next occurrence.
  std::vector<size_t> runStart(termCount + 1, 0);
  std::vector<size_t> next(termCount);
  // With byText holding ids 1, 0 and counts of 3 for id 0 and 2 for id 1, runStart becomes 0, 2,
  // 5: id 1 starts at slot 0, id 0 at slot 2.
  for (size_t rank = 0; rank < termCount; ++rank) {
    next[byText[rank]] = runStart[rank];
    runStart[rank + 1] = runStart[rank] + count[byText[rank]];
  }

  std::vector<TermOccurrence> sorted(occurrences.size());
  // Reading in arrival order keeps ties in that order, as does the stable sort below.
  for (const TermOccurrence& o : occurrences) sorted[next[o.termId]++] = o;
  auto byPosition = [](const TermOccurrence& a, const TermOccurrence& b) { return a.position < b.position; };
  for (size_t rank = 0; rank < termCount; ++rank) {
    auto first = sorted.begin() + static_cast<ptrdiff_t>(runStart[rank]);
    auto last = sorted.begin() + static_cast<ptrdiff_t>(runStart[rank + 1]);
    if (!std::is_sorted(first, last, byPosition)) std::stable_sort(first, last, byPosition);
  }
  occurrences.swap(sorted);
}

}  // namespace Toveld
