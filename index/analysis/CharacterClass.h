// CharacterClass: the classes of one character that the tokenizers test.
//
// Letter, decimal digit and upper case come from Unicode data (ICU), never
// from the C library's locale, so what is indexed cannot change when
// something in the process calls setlocale. A character is one UTF-16 unit,
// or a surrogate pair read as its code point (CodePointAt): so "𠀀" and "𝐀"
// are letters and "𝟎" a digit. A surrogate unit without its partner is none
// of them. White space is exactly the Unicode White_Space set:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+180E, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
//
// The classes of the Basic Multilingual Plane are computed once into a
// 64 KB table on first use (thread-safe static initialisation); afterwards
// every test of a unit is one load. Code points beyond it are asked of ICU.
#pragma once

#include <unicode/utf16.h>

#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

struct CharacterClassTable {
  enum : uint8_t {
    kLetter = 1,
    kDigit = 2,
    kUpper = 4,
    kWhiteSpace = 8,
    kWordChar = 16,  // letter, digit or '_'
    kLowerable = 32,  // lower-casing changes it (LowerCaseCodePoint)
  };
  CharacterClassTable();
  uint8_t bits[0x10000];
};

inline const CharacterClassTable& CharacterClasses() {
  static const CharacterClassTable table;
  return table;
}

// The classes of a code point above U+FFFF (never white space).
uint8_t SupplementaryClasses(char32_t c);

inline uint8_t ClassesOf(char32_t c) {
  return c <= 0xFFFF ? CharacterClasses().bits[c] : SupplementaryClasses(c);
}

inline bool IsLetter(char32_t c) { return ClassesOf(c) & CharacterClassTable::kLetter; }
inline bool IsDigit(char32_t c) { return ClassesOf(c) & CharacterClassTable::kDigit; }
inline bool IsUpperCase(char32_t c) { return ClassesOf(c) & CharacterClassTable::kUpper; }
inline bool IsLetterOrDigit(char32_t c) {
  return ClassesOf(c) & (CharacterClassTable::kLetter | CharacterClassTable::kDigit);
}

// The character at `p` (REQUIRES p != end): the code point of a surrogate
// pair that starts there, otherwise the unit itself (a lone surrogate
// included). `units` receives 2 for a pair and 1 otherwise.
inline char32_t CodePointAt(const WChar* p, const WChar* end, int* units) {
  if (U16_IS_LEAD(*p) && p + 1 != end && U16_IS_TRAIL(p[1])) {
    *units = 2;
    return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(p[0], p[1]));
  }
  *units = 1;
  return *p;
}

// The character at `p`, or 0 at `end`.
inline char32_t PeekCodePoint(const WChar* p, const WChar* end) {
  int units;
  return p == end ? 0 : CodePointAt(p, end, &units);
}

}  // namespace Toveld
