/*
 * Combines the dimension data of several parts. Counting rows visits each part that has data and
 * lets it add to the same counts, while counting one document first finds its part through bases_.
 * A part without data still gets its entry and its range of numbers, so entry k of parts_ always
 * matches part k of bases_.
 */
#include "index/multi/MultipleDimData.h"

#include <algorithm>

namespace Toveld {

void MultipleDimData::AddPart(int32_t maxDocument, Ref<IDimData> data) {
  bases_.Add(maxDocument);
  parts_.push_back(std::move(data));
}

void MultipleDimData::CountRows(std::span<const SelectedValues> selected, std::span<const int32_t> selectedCounts,
                                int32_t dimensionsToTest, DimensionCounts& counts) {
  for (const Ref<IDimData>& part : parts_) {
    if (part) part->CountRows(selected, selectedCounts, dimensionsToTest, counts);
  }
}

void MultipleDimData::CountDocument(int32_t document, DimensionCounts& counts) {
  const int32_t part = bases_.PartOf(document);
  if (part < 0) return;
  if (const Ref<IDimData>& data = parts_[static_cast<size_t>(part)])
    data->CountDocument(document - bases_.Base(part), counts);
}

int32_t MultipleDimData::GetDimensionCount() {
  int32_t dimensions = 0;
  for (const Ref<IDimData>& part : parts_) {
    if (part) dimensions = std::max(dimensions, part->GetDimensionCount());
  }
  return dimensions;
}

int32_t MultipleDimData::GetRowCount() {
  int64_t rows = 0;
  for (const Ref<IDimData>& part : parts_) {
    if (part) rows += part->GetRowCount();
  }
  // The sum is kept in 64 bits and capped: two parts of 1500000000 rows give 2147483647, not a
  // negative number.
  return static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
}

}  // namespace Toveld
