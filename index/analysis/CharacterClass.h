// CharacterClass: the classes of one UTF-16 unit that the tokenizers test.
//
// Letter, decimal digit and upper case come from Unicode data (ICU) for the
// single unit, never from the C library's locale, so what is indexed cannot
// change when something in the process calls setlocale. A surrogate unit is
// none of them. White space is exactly the Unicode White_Space set:
// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+180E, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000.
//
// The classes are computed once into a 64 KB table on first use (thread-safe
// static initialisation); afterwards every test is one load.
#pragma once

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
  };
  CharacterClassTable();
  uint8_t bits[0x10000];
};

inline const CharacterClassTable& CharacterClasses() {
  static const CharacterClassTable table;
  return table;
}

inline bool IsLetter(WChar c) { return CharacterClasses().bits[c] & CharacterClassTable::kLetter; }
inline bool IsDigit(WChar c) { return CharacterClasses().bits[c] & CharacterClassTable::kDigit; }
inline bool IsUpperCase(WChar c) { return CharacterClasses().bits[c] & CharacterClassTable::kUpper; }
inline bool IsLetterOrDigit(WChar c) {
  return CharacterClasses().bits[c] & (CharacterClassTable::kLetter | CharacterClassTable::kDigit);
}

}  // namespace Toveld
