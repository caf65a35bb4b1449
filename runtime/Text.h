// Text: the system's one wide-string type and the locale-free helpers on it.
//
// Text inside the server is UTF-16 in 16-bit units. Wide text is lower-cased
// character by character with Unicode's simple lower-case mapping, so
// "Ärger", "ÉCOLE", "Москва" and Deseret "𐐀" fold as a reader expects: a
// surrogate pair is one character, a surrogate without its partner is left
// as it is. A character's lower case has as many units as the character
// (simple mappings never cross the 16-bit boundary), so lowering keeps every
// offset into a text. 8-bit text here is only ever ASCII keywords (tag, charset
// and option names), and its lower-casing touches only 'A'..'Z'. Nothing
// here depends on the process locale, so an embedded JVM changing it can
// never change what we index or compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Toveld {

using WChar = char16_t;
using WString = std::u16string;
using WStringView = std::u16string_view;

// Number of units before the terminating 0. REQUIRES: s != nullptr.
size_t WLength(const WChar* s);

// Ordinal comparison of zero-terminated strings: <0, 0 or >0.
int WCompare(const WChar* a, const WChar* b);

inline constexpr WChar AsciiToLower(WChar c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<WChar>(c + (u'a' - u'A')) : c;
}
inline constexpr char AsciiToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The one lower-casing of the system's text: Unicode's simple lower-case
// mapping of the character ('A' to 'a', 'Ä' to 'ä', 'İ' to 'i', 'Σ' to 'σ',
// U+10400 to U+10428); a character without a lower-case form is returned as
// it is. LowerCaseUnit is the same for a character of one unit: a surrogate
// unit, half of a character, is returned as it is, so text is lowered with
// ToLower, ToLowerInPlace or ToLowerCopy, which read pairs whole.
char32_t LowerCaseCodePoint(char32_t c);
inline WChar LowerCaseUnit(WChar c);
// LowerCaseUnit of a unit from U+0080 on (through ICU).
WChar LowerCaseNonAscii(WChar c);
inline WChar LowerCaseUnit(WChar c) { return c < 0x80 ? AsciiToLower(c) : LowerCaseNonAscii(c); }

// Every character lower-cased (LowerCaseCodePoint); the length is kept.
void ToLowerInPlace(WString& s);
// 'A'..'Z' only: 8-bit text is ASCII keywords.
void ToLowerInPlace(std::string& s);
// Lower-cases `length` units of `from` into `to` (which may equal `from`).
void ToLowerCopy(const WChar* from, size_t length, WChar* to);
WString ToLower(WStringView s);
// 'A'..'Z' only, as the system's text was lower-cased before every script
// was: the form of what was stored then.
WString ToLowerAscii(WStringView s);
// The unit at `i` of ToLower(s), without lowering the rest. REQUIRES:
// i < s.size().
WChar LoweredUnitAt(WStringView s, size_t i);
// Whether lower-casing changes `s`.
bool HasCapitals(WStringView s);

// Unit-wise comparison of the lower-cased texts: <0, 0 or >0.
int CompareNoCase(WStringView a, WStringView b);
inline bool EqualsNoCase(WStringView a, WStringView b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// The same for 8-bit text after ASCII lower-casing, bytes compared as
// unsigned.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// Ordering for maps keyed without case.
struct NoCaseLess {
  bool operator()(WStringView a, WStringView b) const { return CompareNoCase(a, b) < 0; }
};

// Parses an optionally signed decimal integer after leading blanks, as wcstol
// does in base 10, clamped to the signed 32-bit range. `end` (optional)
// receives the number of units consumed (0 when no digits were found).
int32_t ParseInt32(WStringView s, size_t* end = nullptr);
int32_t ParseInt32(std::string_view s, size_t* end = nullptr);

// ASCII (or Latin-1) 8-bit text widened one byte per unit.
WString WidenLatin1(std::string_view s);

}  // namespace Toveld
