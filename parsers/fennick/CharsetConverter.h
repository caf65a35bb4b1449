// CharsetConverter: converts text in one of the contract's character sets
// (CharsetTable, and the web-only sets of CharsetLabels.h) to the server's
// UTF-16, through glibc's iconv (HZ-GB-2312 through HzDecoder).
//
// Each set reads as browsers read it (IconvCharsetName): ISO-8859-1 and
// US-ASCII as windows-1252, GB2312 as GB18030, Shift_JIS as windows-31j,
// EUC-KR as the unified Hangul code. A byte that starts no character of the
// set becomes U+FFFD and conversion goes on after it, so the words around
// it stay apart; in a set of fixed units wider than a byte (UCS-2, UCS-4,
// UTF-16) a whole unit does, so that the units after it keep their places.
// A NUL (U+0000) becomes a space: it separates what stands around it and
// never ends the text. Text beyond the Basic Multilingual Plane keeps its
// surrogate pairs. A set may make more units than it has bytes (TSCII
// writes a syllable of a byte); the text is kept whole.
//
// Conversion takes time in proportion to the bytes, valid or not: after a
// byte it cannot read, the converter hands iconv a few bytes at a time,
// twice as many after each stretch it reads, so that no set's work on the
// rest of its input is repeated for each bad byte.
//
// Thread-safety: none; each parse opens its own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "parsers/fennick/HzDecoder.h"
#include "runtime/Text.h"

namespace Toveld {

class CharsetConverter {
 public:
  // How a set reads the bytes that HTML's markup is made of.
  enum class MarkupBytes {
    // As ASCII, wherever they stand: the markup can be read in the bytes.
    kAscii,
    // As ASCII at the start, but escapes or shifts (ISO-2022, HZ, UTF-7)
    // give bytes of markup other meanings: text must be converted before
    // its markup is read.
    kAsciiUntilShifted,
    // Never as ASCII (UTF-16, UCS-4, EBCDIC): a declaration written in
    // ASCII cannot be in such a set.
    kOther,
  };

  // Opens the converter of `charset` (a number of the table or of a
  // web-only set); IsOpen() is false for a number that names no set and
  // for a set glibc cannot convert.
  explicit CharsetConverter(int charset);
  // Opens the converter of the set called `name` (as a document declares
  // its own set): a name of CharsetOfLabel, in any case, opens as its
  // number does; any other name is glibc's. IsOpen() is false for a name
  // glibc does not know, an empty one included.
  explicit CharsetConverter(std::string_view name);
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  bool IsOpen() const { return open_; }

  // A converter of the same set, in its starting state.
  std::unique_ptr<CharsetConverter> Fresh() const;

  // Found by converting samples of markup and shifts with a converter of
  // the same set. REQUIRES: IsOpen().
  MarkupBytes HowMarkupReads() const;

  // Appends the text of all `length` bytes of `data` to `text`; a sequence
  // cut by the end of the input becomes U+FFFD, and the converter is back
  // in its starting state. REQUIRES: IsOpen().
  void Convert(const char* data, size_t length, WString& text);

  // Appends the text of the `*length` bytes at `*data` to `text` and
  // advances `*data` and `*length` past the bytes converted. With `more`, a
  // sequence cut by the end of the input is left unconverted, for the
  // caller to complete with the bytes that follow; without, it becomes
  // U+FFFD. Shift states of stateful sets carry over to the next call.
  // REQUIRES: IsOpen().
  void Decode(const char** data, size_t* length, WString& text, bool more);

 private:
  // Opens the converter of the set `number` of the table or the web-only
  // sets.
  void OpenSet(int number);
  // `number` is the set's, or -1 when it is opened by glibc's name.
  void Open(int number, const char* iconvName);
  void DecodeWithIconv(const char** data, size_t* length, WString& text, bool more);
  // Appends to `text` the units iconv wrote into the scratch buffer of
  // `room` units, `outLeft` bytes of which it left.
  void Produced(size_t room, size_t outLeft, WString& text);

  void* converter_ = nullptr;  // the iconv_t
  bool open_ = false;
  int number_ = -1;
  std::string iconvName_;
  // The bytes a character that cannot be read stands for.
  size_t unitBytes_ = 1;
  size_t mostUnitsOfAByte_ = 1;
  // Where iconv writes, before the units go onto the text.
  std::unique_ptr<WChar[]> scratch_;
  size_t scratchUnits_ = 0;
  std::unique_ptr<HzDecoder> hz_;
  // HzDecoder's rewrite of the bytes being converted.
  std::string rewritten_;
};

}  // namespace Toveld
