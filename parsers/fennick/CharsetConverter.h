// CharsetConverter: converts text in one of the contract's character sets
// (CharsetTable) to the server's UTF-16, through glibc's iconv.
//
// Text beyond the Basic Multilingual Plane keeps its surrogate pairs.
// Thread-safety: none; each parse opens its own.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/Text.h"

namespace Toveld {

class CharsetConverter {
 public:
  // Opens the converter of `charset`; IsOpen() is false for a number
  // outside the table and for a set glibc cannot convert.
  explicit CharsetConverter(int charset);
  // Opens the converter of the set called `name` (as a document declares
  // its own set): a name of CharsetTable, in any case, opens as its number
  // does; any other name is glibc's. IsOpen() is false for a name glibc
  // does not know, an empty one included.
  explicit CharsetConverter(std::string_view name);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  bool IsOpen() const { return open_; }

  // Converts `length` bytes of `data` into `out`, which has room for
  // `capacity` units, and returns the units written. Conversion stops at
  // the first byte sequence that is invalid in the set or incomplete at the
  // end, or when `out` is full; the rest is dropped. REQUIRES: IsOpen().
  size_t Convert(const char* data, size_t length, WChar* out, size_t capacity);

  // Why ConvertSome stopped.
  enum class Stop { End, Invalid, Incomplete, Full };
  // Converts from `*data` (`*length` bytes) into `out` (room for `capacity`
  // units) and advances `*data` and `*length` past the bytes converted;
  // returns the units written. `*stop` says where it stopped: End, every
  // byte converted; Invalid, at a sequence invalid in the set; Incomplete,
  // at a sequence cut by the end of the input; Full, `out` has no room for
  // the next character. Shift states of stateful sets carry over to the
  // next call. REQUIRES: IsOpen().
  size_t ConvertSome(const char** data, size_t* length, WChar* out, size_t capacity, Stop* stop);

 private:
  void Open(const char* iconvName);

  void* converter_;  // the iconv_t
  bool open_;
};

}  // namespace Toveld
