/*
 * Turns one row value into list entries and counts, with the table entry deciding between
 * appending, adding and skipping.
 */
#include "index/DimensionCounts.h"

namespace Toveld {

void DimensionCounts::ListRowValue(AttributeAndFieldManager& manager, int32_t dimension, int32_t rowValue,
                                   int32_t documents) {
  if (rowValue > 0) {
    ListValue(manager, dimension, rowValue, documents);
  } else if (rowValue < 0) {
    if (IdList list = manager.GetIdList(rowValue)) {
      for (int32_t value : *list) ListValue(manager, dimension, value, documents);
    }
  }
}

void DimensionCounts::ListValue(AttributeAndFieldManager& manager, int32_t dimension, int32_t value,
                                int32_t documents) {
  if (valuesPerDimension_ <= 0 || dimension < 0 || value < 1 || value > valuesPerDimension_) return;
  // The product is taken in 64 bits so that it cannot overflow. With 10 values per dimension,
  // dimension 2 needs 30 entries, and its value 4 is at index 23.
  if (static_cast<size_t>(dimension) >= topicsResults_.size() ||
      static_cast<uint64_t>(dimension + 1) * static_cast<uint64_t>(valuesPerDimension_) > table_.size())
    return;
  uint16_t& entry = table_[static_cast<size_t>(dimension) * static_cast<size_t>(valuesPerDimension_) +
                           static_cast<size_t>(value - 1)];
  std::vector<TopicInformation>& listed = topicsResults_[static_cast<size_t>(dimension)];
  if (entry == kSelected) return;
  if (entry == 0) {
    // Stopping here keeps a place from reaching 0xFFFF, which would read as selected. The entry
    // stays 0, so the value remains unlisted.
    if (listed.size() >= kLastPlace) return;
    listed.emplace_back(manager.GetNumberedValueEntry(value).text, value, documents);
    // Taken after the append, the size is the new 1-based place: the first value listed gets 1.
    entry = static_cast<uint16_t>(listed.size());
    return;
  }
  // A place beyond the list is a table the caller did not reset; leave it.
  if (entry <= listed.size()) listed[entry - 1u].documentCount += documents;
}

}  // namespace Toveld
