// CharsetConverter: converts text in one of the contract's character sets
// (CharsetTable) to the server's UTF-16, through glibc's iconv.
//
// Text beyond the Basic Multilingual Plane keeps its surrogate pairs.
// Thread-safety: none; each parse opens its own.
#pragma once

#include <cstddef>

#include "runtime/Text.h"

namespace Toveld {

class CharsetConverter {
 public:
  // Opens the converter of `charset`; IsOpen() is false for a number
  // outside the table and for a set glibc cannot convert.
  explicit CharsetConverter(int charset);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  bool IsOpen() const { return open_; }

  // Converts `length` bytes of `data` into `out`, which has room for
  // `capacity` units, and returns the units written. Conversion stops at
  // the first byte sequence that is invalid in the set or incomplete at the
  // end, or when `out` is full; the rest is dropped. REQUIRES: IsOpen().
  size_t Convert(const char* data, size_t length, WChar* out, size_t capacity);

 private:
  void* converter_;  // the iconv_t
  bool open_;
};

}  // namespace Toveld
