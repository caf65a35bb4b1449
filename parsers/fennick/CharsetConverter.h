// CharsetConverter: converts text in one of the contract's character sets
// (CharsetTable) to the server's UTF-16, through glibc's iconv.
//
// Text declared or defaulted as ISO-8859-1 or US-ASCII (by the table's
// number or by any of their names, "latin1" and "us-ascii" among them) is
// read as windows-1252, as browsers read it: the bytes 0x80 to 0x9F are the
// quotes, dashes and euro sign that pages mean by them, never C1 controls.
// A byte that starts no character of the set becomes U+FFFD and conversion
// goes on after it, so the words around it stay apart. A NUL (U+0000)
// becomes a space: it separates what stands around it and never ends the
// text. Text beyond the Basic Multilingual Plane keeps its surrogate
// pairs. No set makes more than one unit of a byte.
//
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
  // its own set): a label of CharsetOfLabel, in any case, opens as its
  // number does; any other name is glibc's. IsOpen() is false for a name
  // glibc does not know, an empty one included.
  explicit CharsetConverter(std::string_view name);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  bool IsOpen() const { return open_; }

  // Converts all `length` bytes of `data` into `out`, which has room for
  // `capacity` units, and returns the units written; a sequence cut by the
  // end of the input becomes U+FFFD. Stops early only when `out` is full.
  // REQUIRES: IsOpen().
  size_t Convert(const char* data, size_t length, WChar* out, size_t capacity);

  // Converts from `*data` (`*length` bytes) into `out` (room for `capacity`
  // units), advances `*data` and `*length` past the bytes converted and
  // returns the units written. With `more`, a sequence cut by the end of
  // the input is left unconverted, for the caller to complete with the
  // bytes that follow; without, it becomes U+FFFD. Stops early only when
  // `out` has no room for the next character. Shift states of stateful
  // sets carry over to the next call. REQUIRES: IsOpen().
  size_t Decode(const char** data, size_t* length, WChar* out, size_t capacity, bool more);

 private:
  void Open(const char* iconvName);

  void* converter_;  // the iconv_t
  bool open_;
};

}  // namespace Toveld
