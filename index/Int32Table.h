// Int32Table: a mapped table of rows of little-endian int32 values, the form
// of "sort_data" (a row of sort keys per document), "context" (one value per
// document), ".dim" (dimension rows with their counts) and ".dmm" (one row
// offset per document).
//
// A table borrows the mapping it views; the owner keeps the `MappedFile`
// alive. Construction checks that the mapping holds rows x columns values,
// so a damaged count can never read past it; `Get` and `Set` then only
// require their arguments in range.
#pragma once

#include <cstdint>
#include <span>

#include "index/CorruptFile.h"
#include "index/LittleEndian.h"
#include "runtime/OutputStream.h"

namespace Toveld {

class Int32Table {
 public:
  Int32Table() = default;
  // Raises 15 with `fileName` when rows or columns is negative or the
  // `length` bytes at `data` hold fewer than rows x columns values.
  Int32Table(uint8_t* data, uint64_t length, int32_t columns, int32_t rows, const WString& fileName)
      : data_(data), columns_(columns), rows_(rows) {
    if (columns < 0 || rows < 0 || static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns) > length / 4)
      ThrowCorruptFile(fileName);
  }

  int32_t Rows() const { return rows_; }
  int32_t Columns() const { return columns_; }

  // REQUIRES: 0 <= row < Rows(), 0 <= column < Columns().
  int32_t Get(int32_t row, int32_t column) const { return GetLE32Signed(At(row, column)); }
  // REQUIRES: as Get, and a writable mapping.
  void Set(int32_t row, int32_t column, int32_t value) { PutLE32(At(row, column), static_cast<uint32_t>(value)); }

 private:
  uint8_t* At(int32_t row, int32_t column) const {
    return data_ + 4 * (static_cast<uint64_t>(row) * static_cast<uint64_t>(columns_) + static_cast<uint64_t>(column));
  }

  uint8_t* data_ = nullptr;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
};

// Writes the values as raw little-endian int32.
inline void WriteInt32Row(OutputStream& out, std::span<const int32_t> values) {
  for (int32_t v : values) WriteLE32(out, static_cast<uint32_t>(v));
}

}  // namespace Toveld
