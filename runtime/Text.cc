/*
 * Lowers, compares and parses UTF-16 and 8-bit text without consulting the process locale. Wide
 * units beyond ASCII are lowered through LowerCaseCodePoint: ToLowerCopy reaches it by walking a
 * text forward a pair at a time, LoweredUnitAt by looking at one unit's neighbours. Both must pair
 * surrogates alike, because HasCapitals and CompareNoCase use LoweredUnitAt to judge a text
 * without building its lowered copy.
 */
#include "runtime/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <climits>

namespace Toveld {

size_t WLength(const WChar* s) {
  const WChar* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

int WCompare(const WChar* a, const WChar* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  // Units are unsigned 16-bit, so the difference cannot overflow an int; a string that is a prefix
  // of the other ends on 0 and sorts first.
  return static_cast<int>(*a) - static_cast<int>(*b);
}

WChar LowerCaseNonAscii(WChar c) {
  if (U16_IS_SURROGATE(c)) return c;
  return static_cast<WChar>(LowerCaseCodePoint(c));
}

char32_t LowerCaseCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(AsciiToLower(static_cast<char>(c)));
  const UChar32 lower = u_tolower(static_cast<UChar32>(c));
  // Simple mappings never cross the 16-bit boundary, so a lowered text keeps
  // its length; one that did is not taken.
  return (lower <= 0xFFFF) == (c <= 0xFFFF) ? static_cast<char32_t>(lower) : c;
}

WChar LoweredUnitAt(WStringView s, size_t i) {
  const WChar c = s[i];
  if (U16_IS_LEAD(c) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
    // U+10400 is D801 DC00 and lowers to U+10428, D801 DC28: this branch yields D801, the trail
    // branch DC28.
    return U16_LEAD(LowerCaseCodePoint(U16_GET_SUPPLEMENTARY(c, s[i + 1])));
  }
  if (U16_IS_TRAIL(c) && i > 0 && U16_IS_LEAD(s[i - 1])) {
    return U16_TRAIL(LowerCaseCodePoint(U16_GET_SUPPLEMENTARY(s[i - 1], c)));
  }
  return LowerCaseUnit(c);
}

void ToLowerInPlace(WString& s) { ToLowerCopy(s.data(), s.size(), s.data()); }

void ToLowerInPlace(std::string& s) {
  for (char& c : s) c = AsciiToLower(c);
}

void ToLowerCopy(const WChar* from, size_t length, WChar* to) {
  for (size_t i = 0; i < length; ++i) {
    const WChar c = from[i];
    if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(from[i + 1])) {
      // Both halves are read before either is written, which lets `to` equal `from`.
      const char32_t lower = LowerCaseCodePoint(U16_GET_SUPPLEMENTARY(c, from[i + 1]));
      to[i] = U16_LEAD(lower);
      to[i + 1] = U16_TRAIL(lower);
      ++i;
    } else {
      to[i] = LowerCaseUnit(c);
    }
  }
}

WString ToLower(WStringView s) {
  WString out(s);
  ToLowerInPlace(out);
  return out;
}

WString ToLowerAscii(WStringView s) {
  WString out(s);
  for (WChar& c : out) c = AsciiToLower(c);
  return out;
}

bool HasCapitals(WStringView s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (LoweredUnitAt(s, i) != s[i]) return true;
  }
  return false;
}

int CompareNoCase(WStringView a, WStringView b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int ca = LoweredUnitAt(a, i);
    const int cb = LoweredUnitAt(b, i);
    // Units are compared, not code points: a pair led by D801 sorts before U+FF41, though its
    // character is higher.
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Without the unsigned cast, bytes from 0x80 up would sort before ASCII where char is signed.
    const int ca = static_cast<unsigned char>(AsciiToLower(a[i]));
    const int cb = static_cast<unsigned char>(AsciiToLower(b[i]));
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

template <typename Unit>
int32_t ParseInt32Impl(std::basic_string_view<Unit> s, size_t* end) {
  size_t i = 0;
  auto blank = [](Unit c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (i < s.size() && blank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const size_t digitsStart = i;
  int64_t value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Digits stop accumulating once the value passes 2^31, so it cannot overflow 64 bits, but they
    // are still consumed. "-99999999999" stops at 9999999999, returns INT32_MIN and sets `end` to
    // 12.
    if (value <= static_cast<int64_t>(INT32_MAX) + 1) value = value * 10 + (s[i] - '0');
    ++i;
  }
  if (i == digitsStart) {
    // Blanks or a sign without digits count as nothing consumed.
    if (end) *end = 0;
    return 0;
  }
  if (end) *end = i;
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t ParseInt32(WStringView s, size_t* end) { return ParseInt32Impl(s, end); }
int32_t ParseInt32(std::string_view s, size_t* end) { return ParseInt32Impl(s, end); }

WString WidenLatin1(std::string_view s) {
  WString out;
  out.reserve(s.size());
  // Going through unsigned char keeps byte 0xE9 as U+00E9 instead of sign-extending it to U+FFE9.
  for (char c : s) out.push_back(static_cast<unsigned char>(c));
  return out;
}

}  // namespace Toveld
