#include "search/SearchRecords.h"

#include <algorithm>

#include "index/multi/DocDataSegmentsReader.h"
#include "search/SearchCrew.h"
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

IDocDataReader& SearchParameters::PartitionData() {
  if (!partitionData) {
    if (const auto* parts = dynamic_cast<const DocDataSegmentsReader*>(storedData.get())) {
      partitionData = parts->PartReader(documentBase, index->GetMaxDocument());
    }
    // The first partition's numbers are the collection's: the collection's
    // reader serves it too (an index not split into partitions, or one
    // whose parts are segments).
    if (!partitionData && documentBase == 0) partitionData = storedData;
    if (!partitionData) partitionData = index->GetDocDataReader();
  }
  return *partitionData;
}

void KeepReaders(std::span<SearchParameters> records, IIndex& index) {
  for (SearchParameters& r : records) {
    // A partition's reader may be a part of (or the same as) the record's
    // collection-wide one, which is kept only while nothing else holds it.
    r.partitionData = nullptr;
    if (r.storedData) index.KeepDocDataReader(std::move(r.storedData));
  }
}

size_t HitReaders(SearchParameters& p, size_t count) {
  if (p.context == nullptr || p.context->crew == nullptr) return 1;
  return std::max<size_t>(std::min(SearchRecordsOf(p).size(), count), 1);
}

void ReadHits(SearchParameters& p, size_t count, const std::function<void(IDocDataReader&, size_t)>& read) {
  const size_t readers = HitReaders(p, count);
  if (readers <= 1) {
    for (size_t j = 0; j < count; ++j) read(*p.storedData, j);
    return;
  }
  const std::span<SearchParameters> records = SearchRecordsOf(p);
  p.context->crew->Run(readers, [&](size_t k) {
    for (size_t j = k; j < count; j += readers) read(*records[k].storedData, j);
  });
}

}  // namespace Toveld
