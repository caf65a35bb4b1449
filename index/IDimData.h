// IDimData: an index's dimension data, from which searches count how many
// documents carry each dimension value: over every live document that
// matches a selection (CountRows, a search without query words) or one
// document at a time (CountDocument, during a ranked or attribute-only
// search).
//
// One object is shared by every search of its index, which take and drop
// references on several threads (interlocked count). The counting
// operations write only into the caller's DimensionCounts; callers that
// feed one DimensionCounts from several objects serialise those calls.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "index/DimensionCounts.h"
#include "runtime/Ref.h"

namespace Toveld {

// The values selected in one dimension, in increasing order.
inline constexpr int32_t kMaxSelectedValues = 128;
using SelectedValues = std::array<int32_t, kMaxSelectedValues>;

class IDimData : public Referable<AtomicCounter> {
 public:
  // For every row of live documents that passes the selection, lists the
  // row's values with its live-document count and adds that count to the
  // result's document count. The selection tests dimension indexes 0 to
  // dimensionsToTest - 1 (at most the sizes of both spans): a dimension
  // whose selected count is 0 or whose first selected value is 0 passes
  // every row; otherwise a row passes when its value in that dimension is
  // the one selected value, or a set holding every selected value. Counts
  // above kMaxSelectedValues are taken as kMaxSelectedValues.
  virtual void CountRows(std::span<const SelectedValues> selected, std::span<const int32_t> selectedCounts,
                         int32_t dimensionsToTest, DimensionCounts& counts) = 0;
  // Lists the values of the document's row, each with one document; the
  // result's document count is not changed. Nothing for a document the data
  // has no row for.
  virtual void CountDocument(int32_t document, DimensionCounts& counts) = 0;
  // The number of dimensions the data's rows hold (0 without rows); a
  // dimension beyond it has no value in any row.
  virtual int32_t GetDimensionCount() = 0;
  // The number of distinct dimension rows (0 without dimension data).
  virtual int32_t GetRowCount() = 0;
};

}  // namespace Toveld
