/*
 * Gives each character its class bits from ICU data. The constructor works them out once for each
 * 16-bit unit, while SupplementaryClasses works them out on every call for a code point above that
 * range. The two must set the bits by the same rules, since ClassesOf picks between them by code
 * point alone.
 */
#include "index/analysis/CharacterClass.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace Toveld {

namespace {

bool IsUnicodeWhiteSpace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

CharacterClassTable::CharacterClassTable() {
  // The counter is wider than 16 bits because a 16-bit one would wrap to 0 after 0xFFFF and the
  // loop would not end.
  for (uint32_t c = 0; c < 0x10000; ++c) {
    uint8_t b = 0;
    // A lone surrogate unit is not a character: it belongs to no class.
    if (!U16_IS_SURROGATE(c)) {
      const UChar32 cp = static_cast<UChar32>(c);
      if (u_isalpha(cp)) b |= kLetter;
      if (u_charType(cp) == U_DECIMAL_DIGIT_NUMBER) b |= kDigit;
      if (u_isupper(cp)) b |= kUpper;
      if (LowerCaseUnit(static_cast<WChar>(c)) != c) b |= kLowerable;
    }
    if (IsUnicodeWhiteSpace(c)) b |= kWhiteSpace;
    // '_' gets kWordChar but neither kLetter nor kDigit, so it can continue a word but does not
    // pass IsLetterOrDigit, the test for a token start.
    if ((b & (kLetter | kDigit)) || c == '_') b |= kWordChar;
    bits[c] = b;
  }
}

uint8_t SupplementaryClasses(char32_t c) {
  const UChar32 cp = static_cast<UChar32>(c);
  uint8_t b = 0;
  if (u_isalpha(cp)) b |= CharacterClassTable::kLetter;
  if (u_charType(cp) == U_DECIMAL_DIGIT_NUMBER) b |= CharacterClassTable::kDigit;
  if (u_isupper(cp)) b |= CharacterClassTable::kUpper;
  if (LowerCaseCodePoint(c) != c) b |= CharacterClassTable::kLowerable;
  if (b & (CharacterClassTable::kLetter | CharacterClassTable::kDigit)) b |= CharacterClassTable::kWordChar;
  return b;
}

}  // namespace Toveld
