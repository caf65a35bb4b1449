#include "search/records/SearchRecords.h"

#include <algorithm>
#include <utility>

#include "index/multi/DocDataSegmentsReader.h"
#include "search/records/SearchCrew.h"
#include "search/records/SearchLimits.h"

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
  if (arraysReady) return;
  arraysReady = true;
  const auto size = static_cast<size_t>(std::max(heapSize, 0));
  const auto cells = static_cast<size_t>(passageCells);
  // Adopted slots keep their stale contents: a slot is written whole when
  // a hit is placed in it. Their rows may point into another search's
  // tables, so every slot gets its own row again.
  hits.resize(size);
  passageTable.assign(size * cells, kUnwrittenPassageCell);
  for (size_t i = 0; i < size; ++i) hits[i].passageRow = passageTable.data() + i * cells;
}

void SearchParameters::AdoptArrays(SearchArrays&& arrays) {
  hits = std::move(arrays.hits);
  passageTable = std::move(arrays.passageTable);
  hitKeys = std::move(arrays.hitKeys);
}

SearchArrays SearchParameters::ReleaseArrays() {
  arraysReady = false;
  return SearchArrays{std::exchange(hits, {}), std::exchange(passageTable, {}), std::exchange(hitKeys, {})};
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
