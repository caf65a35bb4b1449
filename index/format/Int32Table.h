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

#include <atomic>
#include <cstdint>
#include <cstring>
#include <span>

#include "index/format/CorruptFile.h"
#include "index/format/LittleEndian.h"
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

  // Whether the values lie on 4-byte boundaries, as the atomic accessors
  // need (mappings start on a page or an allocation boundary).
  bool IsAligned() const { return reinterpret_cast<uintptr_t>(data_) % alignof(uint32_t) == 0; }
  // Get for a value that is changed while it is read, possibly through
  // another view of the same file. REQUIRES: as Get, and IsAligned().
  int32_t AtomicGet(int32_t row, int32_t column) const { return Decode(Word(row, column).load(std::memory_order_relaxed)); }
  // Lowers a positive value by one in one atomic step; false, with nothing
  // changed, when it is 0 or below. REQUIRES: as Set, and IsAligned().
  bool AtomicDecrementPositive(int32_t row, int32_t column) {
    std::atomic_ref<uint32_t> word = Word(row, column);
    uint32_t raw = word.load(std::memory_order_relaxed);
    for (;;) {
      const int32_t value = Decode(raw);
      if (value <= 0) return false;
      uint8_t bytes[4];
      PutLE32(bytes, static_cast<uint32_t>(value - 1));
      uint32_t lowered;
      std::memcpy(&lowered, bytes, sizeof lowered);
      if (word.compare_exchange_weak(raw, lowered, std::memory_order_relaxed)) return true;
    }
  }

 private:
  std::atomic_ref<uint32_t> Word(int32_t row, int32_t column) const {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(At(row, column)));
  }
  // The value of a word read whole: its bytes are the little-endian image.
  static int32_t Decode(uint32_t raw) {
    uint8_t bytes[4];
    std::memcpy(bytes, &raw, sizeof raw);
    return GetLE32Signed(bytes);
  }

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
