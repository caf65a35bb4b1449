// DimensionFiles: a segment's dimension rows ".dim" and its document-to-row
// map ".dmm", both tables of little-endian int32 (Int32Table.h).
//
// With dims the segment's dimension count (the collection's when the
// segment was written; a collection may gain dimensions later, so segments
// of one collection can differ):
//   ".dim": rows of dims + 1 int32: the document's value in dimensions 1 to
//           dims (0 none, a positive value number, or a negative id-list
//           number standing for several values), then count, the number of
//           live documents of the segment that carry exactly this row. The
//           row count is the file length / (4 x (dims + 1)). Every row is
//           carried by at least one document of the segment.
//   ".dmm": one int32 per document: (dims + 1) x the index of its row.
// Both files are absent when the collection has no dimension. Example: two
// dimensions and one document valued (3, none) give ".dim" = 03 00 00 00
// 00 00 00 00 01 00 00 00 and ".dmm" = 00 00 00 00.
//
// Neither file stores dims: DimensionCountOf derives it from them.
#pragma once

#include <cstdint>
#include <span>

#include "index/format/Int32Table.h"
#include "runtime/OutputStream.h"
#include "runtime/Text.h"

namespace Toveld {

// Writes one ".dim" row: the values of dimensions 1 to dims, then the count.
void WriteDimensionRow(OutputStream& out, std::span<const int32_t> values, int32_t count);
// Writes one ".dmm" entry for the document carrying row `row`.
void WriteDimensionMapEntry(OutputStream& out, int32_t dimensionCount, int32_t row);

// The dimension count of a segment's ".dim" of `dimLength` bytes
// and its ".dmm" (`dmmLength` bytes at `dmm`): as every row is carried by a
// document, the largest ".dmm" entry is the start of the last row, and what
// follows it in ".dim" is one row. Raises 15 naming the file that fits no
// row width: a length that is not whole int32 values, a ".dim" with data
// but no ".dmm" entry, a largest entry outside ".dim", a row of no
// dimension, or a ".dim" length that is not whole rows.
int32_t DimensionCountOf(uint64_t dimLength, const WString& dimName, const uint8_t* dmm, uint64_t dmmLength,
                         const WString& dmmName);

// The rows of a mapped ".dim"; borrows the mapping.
class DimensionRows {
 public:
  DimensionRows() = default;
  DimensionRows(uint8_t* data, uint64_t length, int32_t dimensionCount, const WString& fileName);

  int32_t RowCount() const { return table_.Rows(); }
  int32_t DimensionCount() const { return table_.Columns() - 1; }
  // REQUIRES: 0 <= row < RowCount(), 0 <= dimension < DimensionCount()
  // (dimension index, from 0).
  int32_t Value(int32_t row, int32_t dimension) const { return table_.Get(row, dimension); }
  int32_t Count(int32_t row) const { return table_.Get(row, DimensionCount()); }
  // REQUIRES: a writable mapping.
  void SetCount(int32_t row, int32_t count) { table_.Set(row, DimensionCount(), count); }
  // Count and SetCount for counts that are lowered while searches read
  // them, through this or another mapping of the file. REQUIRES:
  // IsAligned() (and a writable mapping to lower).
  bool IsAligned() const { return table_.IsAligned(); }
  int32_t AtomicCount(int32_t row) const { return table_.AtomicGet(row, DimensionCount()); }
  // False, with nothing changed, when the count is already 0 or below.
  bool LowerCount(int32_t row) { return table_.AtomicDecrementPositive(row, DimensionCount()); }

 private:
  Int32Table table_;
};

// The document-to-row map of a mapped ".dmm"; borrows the mapping.
class DimensionMap {
 public:
  DimensionMap() = default;
  // Entries: length / 4 (a map may cover fewer documents than its segment).
  DimensionMap(uint8_t* data, uint64_t length, const DimensionRows& rows, const WString& fileName);

  int32_t EntryCount() const { return table_.Rows(); }
  // The row of the document; -1 when the map has no entry for it. Raises 15
  // when the entry is not the start of a row of ".dim".
  int32_t RowOf(int32_t document) const;

 private:
  Int32Table table_;
  int32_t rowWidth_ = 1;
  int32_t rowCount_ = 0;
  WString fileName_;
};

}  // namespace Toveld
