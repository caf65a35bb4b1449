/*
 * Writes dimension rows and the document map, and checks both files before values are looked up. A
 * map entry is an offset in int32 values, not a row number, so reading it needs the row width.
 * DimensionCountOf recovers that width from the two files, and DimensionMap takes it, with the row
 * count, from the DimensionRows it is built on.
 */
#include "index/format/DimensionFiles.h"

#include <algorithm>
#include <limits>

#include "index/format/LittleEndian.h"

namespace Toveld {

void WriteDimensionRow(OutputStream& out, std::span<const int32_t> values, int32_t count) {
  WriteInt32Row(out, values);
  WriteLE32(out, static_cast<uint32_t>(count));
}

void WriteDimensionMapEntry(OutputStream& out, int32_t dimensionCount, int32_t row) {
  WriteLE32(out, (static_cast<uint32_t>(dimensionCount) + 1) * static_cast<uint32_t>(row));
}

int32_t DimensionCountOf(uint64_t dimLength, const WString& dimName, const uint8_t* dmm, uint64_t dmmLength,
                         const WString& dmmName) {
  if (dimLength % 4 != 0) ThrowCorruptFile(dimName);
  if (dmmLength % 4 != 0 || dmmLength == 0) ThrowCorruptFile(dmmName);
  // Starting at -1 makes a map with only negative entries fail the range check below.
  int64_t lastRowStart = -1;
  for (uint64_t offset = 0; offset < dmmLength; offset += 4)
    lastRowStart = std::max<int64_t>(lastRowStart, GetLE32Signed(dmm + offset));
  const uint64_t dimValues = dimLength / 4;
  if (lastRowStart < 0 || static_cast<uint64_t>(lastRowStart) >= dimValues) ThrowCorruptFile(dmmName);
  // Example: a .dim of 36 bytes holds 9 values; a largest entry of 6 gives width 3, 9 is a
  // multiple of 3, and the result is 2 dimensions.
  const uint64_t width = dimValues - static_cast<uint64_t>(lastRowStart);
  if (width < 2 || width > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) || dimValues % width != 0)
    ThrowCorruptFile(dimName);
  return static_cast<int32_t>(width - 1);
}

DimensionRows::DimensionRows(uint8_t* data, uint64_t length, int32_t dimensionCount, const WString& fileName) {
  // The largest int32 is refused because the width, one more, must still fit in an int32.
  if (dimensionCount < 0 || dimensionCount == std::numeric_limits<int32_t>::max()) ThrowCorruptFile(fileName);
  const uint64_t width = static_cast<uint64_t>(dimensionCount) + 1;
  const uint64_t rows = length / 4 / width;
  if (rows > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ThrowCorruptFile(fileName);
  table_ = Int32Table(data, length, static_cast<int32_t>(width), static_cast<int32_t>(rows), fileName);
}

DimensionMap::DimensionMap(uint8_t* data, uint64_t length, const DimensionRows& rows, const WString& fileName)
    : rowWidth_(rows.DimensionCount() + 1), rowCount_(rows.RowCount()), fileName_(fileName) {
  const uint64_t entries = length / 4;
  if (entries > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ThrowCorruptFile(fileName);
  table_ = Int32Table(data, length, 1, static_cast<int32_t>(entries), fileName);
}

int32_t DimensionMap::RowOf(int32_t document) const {
  if (document < 0 || document >= table_.Rows()) return -1;
  const int32_t offset = table_.Get(document, 0);
  // With width 3 and 3 rows, entry 6 is row 2, while 7 lies inside a row and 9 is past the last
  // one, so both raise.
  if (offset < 0 || offset % rowWidth_ != 0 || offset / rowWidth_ >= rowCount_) ThrowCorruptFile(fileName_);
  return offset / rowWidth_;
}

}  // namespace Toveld
