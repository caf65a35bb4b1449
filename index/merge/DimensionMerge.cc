/*
 * Gathers the distinct dimension rows of a merge and writes each row in use once, then one map
 * entry per document. AddRow hands out provisional ids, and Write replaces them with final row
 * numbers.
 */
#include "index/merge/DimensionMerge.h"

#include "index/format/DimensionFiles.h"
#include "index/format/LittleEndian.h"

namespace Toveld {

DimensionMerge::DimensionMerge(int32_t dimensionCount, int32_t documentCount)
    : dimensionCount_(dimensionCount), documentRows_(static_cast<size_t>(documentCount), -1) {}

int32_t DimensionMerge::AddRow(std::span<const int32_t> values) {
  // std::string compares its chars as unsigned bytes: the order of the
  // little-endian images.
  std::string key(4 * values.size(), '\0');
  for (size_t i = 0; i < values.size(); ++i)
    PutLE32(reinterpret_cast<uint8_t*>(key.data()) + 4 * i, static_cast<uint32_t>(values[i]));
  // A repeated row gets its first id back; a new one takes the size before insertion, so ids run
  // 0, 1, 2.
  return rows_.try_emplace(std::move(key), static_cast<int32_t>(rows_.size())).first->second;
}

void DimensionMerge::Write(OutputStream& dim, OutputStream& dmm) const {
  std::vector<int32_t> counts(rows_.size(), 0);
  // Each document needs a row by now, as the initial -1 is no index.
  for (int32_t row : documentRows_) ++counts[static_cast<size_t>(row)];
  // Rows without documents are left out; the others are numbered in order.
  std::vector<int32_t> written(rows_.size(), -1);
  std::vector<int32_t> values(static_cast<size_t>(dimensionCount_));
  int32_t next = 0;
  for (const auto& [key, id] : rows_) {
    const int32_t count = counts[static_cast<size_t>(id)];
    if (count == 0) continue;
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = GetLE32Signed(reinterpret_cast<const uint8_t*>(key.data()) + 4 * i);
    WriteDimensionRow(dim, values, count);
    // Ids 0, 1, 2 with counts 4, 0, 2, met in that order, become 0, -1, 1.
    written[static_cast<size_t>(id)] = next++;
  }
  for (int32_t row : documentRows_) WriteDimensionMapEntry(dmm, dimensionCount_, written[static_cast<size_t>(row)]);
}

}  // namespace Toveld
