#include "search/SearchRecords.h"

#include <algorithm>

#include "search/SearchLimits.h"

namespace Toveld {

void SearchParameters::Allocate(int64_t heapSize, int32_t passages) {
  CheckSearchSize(heapSize, passages, 1);
  const int32_t cells = std::max(passages, 0) + 1;
  hits.assign(static_cast<size_t>(heapSize), ScoredHit{});
  passageTable.assign(static_cast<size_t>(heapSize) * static_cast<size_t>(cells), kUnwrittenPassageCell);
  this->heapSize = static_cast<int32_t>(heapSize);
  passageCells = cells;
  for (size_t i = 0; i < hits.size(); ++i) hits[i].passageRow = passageTable.data() + i * static_cast<size_t>(cells);
}

}  // namespace Toveld
