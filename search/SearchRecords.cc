#include "search/SearchRecords.h"

#include <algorithm>

#include "search/SearchLimits.h"

namespace Toveld {

void SearchParameters::Allocate(int64_t heapSize, int32_t passages) {
  SetSizes(heapSize, passages);
  AllocateArrays();
}

void SearchParameters::SetSizes(int64_t heapSize, int32_t passages) {
  CheckSearchSize(heapSize, passages, 1);
  this->heapSize = static_cast<int32_t>(heapSize);
  passageCells = std::max(passages, 0) + 1;
}

void SearchParameters::AllocateArrays() {
  const auto size = static_cast<size_t>(std::max(heapSize, 0));
  if (hits.size() == size) return;
  const auto cells = static_cast<size_t>(passageCells);
  hits.assign(size, ScoredHit{});
  passageTable.assign(size * cells, kUnwrittenPassageCell);
  for (size_t i = 0; i < size; ++i) hits[i].passageRow = passageTable.data() + i * cells;
}

}  // namespace Toveld
