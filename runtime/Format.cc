/*
 * Formats printf-style templates onto the end of a narrow or wide string. FormatAppendV wraps the
 * string in an output adaptor, and FormatEngine walks the template, copies literal runs, parses
 * each conversion into a Spec and hands it with the next argument to a Write function. Those
 * functions work out the length of their text first, so that Pad can put spaces before or after
 * it. Each argument carries its own kind, which is checked against the conversion; a mismatch
 * prints '?' instead of reading the value as another type.
 */
#include "runtime/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// Output adaptors: the engine writes ASCII, 8-bit text and wide text, and
// each adaptor converts to its own unit type.
struct NarrowOut {
  std::string& s;
  void Ascii(char c) { s.push_back(c); }
  void Ascii(std::string_view t) { s.append(t); }
  void Fill(char c, size_t n) { s.append(n, c); }
  void Narrow(const char* p, size_t n) { s.append(p, n); }
  void Wide(const WChar* p, size_t n) { AppendUtf8CodePoints(WStringView(p, n), s); }
};

struct WideOut {
  WString& s;
  // The cast keeps a char with its high bit set from being sign-extended into a unit such as
  // 0xFFE9.
  void Ascii(char c) { s.push_back(static_cast<unsigned char>(c)); }
  void Ascii(std::string_view t) {
    for (char c : t) s.push_back(static_cast<unsigned char>(c));
  }
  void Fill(char c, size_t n) { s.append(n, static_cast<unsigned char>(c)); }
  void Narrow(const char* p, size_t n) { s.append(DecodeUtf8Strict(std::string_view(p, n))); }
  void Wide(const WChar* p, size_t n) { s.append(p, n); }
};

// Widths and precisions beyond this are clamped: a hostile template cannot
// make one conversion allocate without bound.
constexpr int kMaxWidth = 100000;

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: "%.0d" prints nothing for the value 0,
  // while "%d" prints "0".
  int precision = -1;
  int bits = 32;  // integer width named by the length modifier
};

template <typename Unit>
bool IsDigit(Unit c) {
  return c >= '0' && c <= '9';
}

// Called once before and once after the text; `before != spec.left` lets only one of the two calls
// write. Width 8 and length 5 give three spaces, in front or, with '-', behind.
template <typename Out>
void Pad(Out& out, const Spec& spec, size_t length, bool before) {
  if (spec.width > 0 && static_cast<size_t>(spec.width) > length && before != spec.left) {
    out.Fill(' ', static_cast<size_t>(spec.width) - length);
  }
}

// Builds prefix, zeros and digits separately, because zero padding belongs between the sign or
// "0x" and the digits.
template <typename Out>
void WriteInteger(Out& out, const Spec& spec, char conv, const FormatArg& arg) {
  uint64_t bits;
  if (arg.kind() == FormatArg::Kind::Signed || arg.kind() == FormatArg::Kind::Unsigned ||
      arg.kind() == FormatArg::Kind::Pointer) {
    bits = arg.AsUnsigned();
  } else {
    out.Ascii('?');
    return;
  }
  // The modifier, not the argument, sets the width: at the default 32 bits, 0x100000005 prints as
  // 5. A shift by 64 would be undefined, hence the separate case.
  const uint64_t mask = spec.bits >= 64 ? ~uint64_t{0} : ((uint64_t{1} << spec.bits) - 1);
  bits &= mask;
  bool negative = false;
  uint64_t magnitude = bits;
  if (conv == 'd' || conv == 'i') {
    // Sign-extend from the modifier's width.
    int64_t value = static_cast<int64_t>(bits);
    // "%hhd" with 200 has bits 0xC8; bit 7 is set, so the upper bits are filled and the value is
    // -56.
    if (spec.bits < 64 && (bits >> (spec.bits - 1)) & 1) value = static_cast<int64_t>(bits | ~mask);
    negative = value < 0;
    // Negating as unsigned gives the lowest int64_t its magnitude of 2^63 without signed overflow.
    magnitude = negative ? (~static_cast<uint64_t>(value) + 1) : static_cast<uint64_t>(value);
  }
  int base = 10;
  if (conv == 'x' || conv == 'X' || conv == 'p') base = 16;
  if (conv == 'o') base = 8;
  // The longest text is 64 bits in octal, 22 digits, so to_chars cannot run out of room.
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude, base);
  (void)ec;
  size_t ndigits = static_cast<size_t>(end - digits);
  if (conv == 'X') {
    for (size_t i = 0; i < ndigits; ++i)
      if (digits[i] >= 'a') digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
  }
  // As in C, zero with precision 0 has no digits; "%#.0o" still gets one '0' from the octal branch
  // below.
  if (spec.precision == 0 && magnitude == 0) ndigits = 0;

  std::string_view prefix;
  if (negative) {
    prefix = "-";
  } else if ((conv == 'd' || conv == 'i') && spec.plus) {
    prefix = "+";
  } else if ((conv == 'd' || conv == 'i') && spec.space) {
    prefix = " ";
  } else if (conv == 'p' || (spec.alt && magnitude != 0 && (conv == 'x' || conv == 'X'))) {
    prefix = conv == 'X' ? "0X" : "0x";
  }
  size_t zeros = 0;
  // Precision is a minimum number of digits: 42 with ".5" gets three zeros. The octal '#' form
  // adds one zero only when the digits do not already start with one.
  if (spec.precision >= 0 && static_cast<size_t>(spec.precision) > ndigits) {
    zeros = static_cast<size_t>(spec.precision) - ndigits;
  } else if (conv == 'o' && spec.alt && (ndigits == 0 || digits[0] != '0')) {
    zeros = 1;
  }
  size_t length = prefix.size() + zeros + ndigits;
  // "%06d" with -42 has length 3, so three zeros make "-00042". Setting `length` to the width then
  // silences both Pad calls. A '-' flag or a precision turns zero padding off.
  if (spec.zero && !spec.left && spec.precision < 0 && spec.width > 0 &&
      static_cast<size_t>(spec.width) > length) {
    zeros += static_cast<size_t>(spec.width) - length;
    length = static_cast<size_t>(spec.width);
  }
  Pad(out, spec, length, true);
  out.Ascii(prefix);
  out.Fill('0', zeros);
  out.Ascii(std::string_view(digits, ndigits));
  Pad(out, spec, length, false);
}

template <typename Out>
void WriteFloat(Out& out, const Spec& spec, char conv, const FormatArg& arg) {
  double value;
  switch (arg.kind()) {
    case FormatArg::Kind::Double: value = arg.AsDouble(); break;
    default: out.Ascii('?'); return;
  }
  const bool upper = conv >= 'A' && conv <= 'Z';
  const char lower = static_cast<char>(upper ? conv - 'A' + 'a' : conv);
  const bool negative = std::signbit(value);
  // The sign is split off with signbit, so negative zero keeps its '-' and zeros can later go
  // between sign and digits.
  const double magnitude = std::fabs(value);
  // The largest double in fixed form has 309 digits before the point, 316 characters at the
  // default precision. A text that does not fit makes to_chars fail, and '?' is written.
  char body[400];
  size_t n;
  if (std::isnan(magnitude) || std::isinf(magnitude)) {
    const char* t = std::isnan(magnitude) ? "nan" : "inf";
    n = 3;
    for (size_t i = 0; i < n; ++i) body[i] = t[i];
  } else {
    const int precision = spec.precision < 0 ? 6 : (spec.precision > 300 ? 300 : spec.precision);
    std::chars_format format = std::chars_format::fixed;
    if (lower == 'e') format = std::chars_format::scientific;
    if (lower == 'g') format = std::chars_format::general;
    if (lower == 'a') format = std::chars_format::hex;
    std::to_chars_result r;
    // Without a precision, hex takes the shortest form that is still exact instead of the default
    // of 6 digits.
    if (lower == 'a' && spec.precision < 0) {
      r = std::to_chars(body, body + sizeof body, magnitude, format);
    } else {
      // A 'g' precision counts significant digits, and as in C 0 is taken as 1.
      r = std::to_chars(body, body + sizeof body, magnitude, format,
                        lower == 'g' && precision == 0 ? 1 : precision);
    }
    if (r.ec != std::errc()) {
      out.Ascii('?');
      return;
    }
    n = static_cast<size_t>(r.ptr - body);
  }
  if (upper) {
    for (size_t i = 0; i < n; ++i)
      if (body[i] >= 'a' && body[i] <= 'z') body[i] = static_cast<char>(body[i] - 'a' + 'A');
  }
  std::string_view prefix = negative ? "-" : (spec.plus ? "+" : (spec.space ? " " : ""));
  // to_chars writes hex digits without "0x", so the prefix is added here and counted in the
  // length.
  std::string_view hexPrefix = lower == 'a' ? (upper ? "0X" : "0x") : "";
  size_t length = prefix.size() + hexPrefix.size() + n;
  size_t zeros = 0;
  // Infinities and NaN are padded with spaces even under the '0' flag.
  if (spec.zero && !spec.left && spec.width > 0 && static_cast<size_t>(spec.width) > length &&
      std::isfinite(magnitude)) {
    zeros = static_cast<size_t>(spec.width) - length;
    length = static_cast<size_t>(spec.width);
  }
  Pad(out, spec, length, true);
  out.Ascii(prefix);
  out.Ascii(hexPrefix);
  out.Fill('0', zeros);
  out.Ascii(std::string_view(body, n));
  Pad(out, spec, length, false);
}

template <typename Out>
void WriteString(Out& out, const Spec& spec, const FormatArg& arg) {
  size_t n = arg.length();
  const bool isNull = (arg.kind() == FormatArg::Kind::Narrow && !arg.narrow()) ||
                      (arg.kind() == FormatArg::Kind::Wide && !arg.wide());
  if (isNull || (arg.kind() != FormatArg::Kind::Narrow && arg.kind() != FormatArg::Kind::Wide)) {
    std::string_view text = isNull ? "(null)" : "?";
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
      text = text.substr(0, static_cast<size_t>(spec.precision));
    Pad(out, spec, text.size(), true);
    out.Ascii(text);
    Pad(out, spec, text.size(), false);
    return;
  }
  // Precision and width count the argument's own units, bytes or 16-bit units, before the adaptor
  // converts them. Padding can therefore differ from the width seen in the output when the text is
  // not ASCII.
  if (spec.precision >= 0 && n > static_cast<size_t>(spec.precision)) n = static_cast<size_t>(spec.precision);
  Pad(out, spec, n, true);
  if (arg.kind() == FormatArg::Kind::Narrow) {
    out.Narrow(arg.narrow(), n);
  } else {
    out.Wide(arg.wide(), n);
  }
  Pad(out, spec, n, false);
}

template <typename Out>
void WriteChar(Out& out, const Spec& spec, const FormatArg& arg) {
  if (arg.kind() != FormatArg::Kind::Signed && arg.kind() != FormatArg::Kind::Unsigned) {
    out.Ascii('?');
    return;
  }
  // A negative `char` is an 8-bit unit of a Latin-1 text, not a huge number.
  const int64_t v = arg.AsSigned();
  // For example -23 becomes 233 (0xE9). Other values keep their low 16 bits.
  const bool signedByte = arg.kind() == FormatArg::Kind::Signed && v < 0 && v >= -128;
  const WChar unit = static_cast<WChar>(signedByte ? v + 256 : static_cast<int64_t>(arg.AsUnsigned() & 0xFFFF));
  Pad(out, spec, 1, true);
  // Goes through Wide even for narrow output, so that the unit is converted there instead of being
  // pushed as a raw byte.
  out.Wide(&unit, 1);
  Pad(out, spec, 1, false);
}

template <typename Unit, typename Out>
void FormatEngine(Out& out, std::basic_string_view<Unit> format, FormatArgs args) {
  // Shared by '*' and the conversions themselves: "%*d" takes the width first, then the value.
  size_t next = 0;  // next argument
  const size_t n = format.size();
  size_t i = 0;
  // Reads a '*' argument. A missing one gives 0; one of the wrong kind also gives 0 but is still
  // used up. Clamping on both sides means a negative width can be negated without overflow.
  auto takeInt = [&]() -> int {
    if (next >= args.size()) return 0;
    const FormatArg& a = args[next++];
    if (a.kind() != FormatArg::Kind::Signed && a.kind() != FormatArg::Kind::Unsigned) return 0;
    const int64_t v = a.AsSigned();
    return v > kMaxWidth ? kMaxWidth : (v < -kMaxWidth ? -kMaxWidth : static_cast<int>(v));
  };
  while (i < n) {
    const Unit c = format[i];
    // The literal run goes out whole. '%' never occurs inside a UTF-8 multi-byte sequence, so
    // stopping there cannot split one before it is decoded.
    if (c != '%') {
      size_t j = i;
      while (j < n && format[j] != '%') ++j;
      if constexpr (sizeof(Unit) == 1) {
        out.Narrow(reinterpret_cast<const char*>(format.data() + i), j - i);
      } else {
        out.Wide(reinterpret_cast<const WChar*>(format.data() + i), j - i);
      }
      i = j;
      continue;
    }
    const size_t start = i++;
    Spec spec;
    // Flags may come in any order and repeat. A leading '0' is taken here, so "%05d" means zero
    // padding with width 5.
    for (; i < n; ++i) {
      const Unit f = format[i];
      if (f == '-') spec.left = true;
      else if (f == '+') spec.plus = true;
      else if (f == ' ') spec.space = true;
      else if (f == '#') spec.alt = true;
      else if (f == '0') spec.zero = true;
      else break;
    }
    if (i < n && format[i] == '*') {
      ++i;
      spec.width = takeInt();
      // As in C, a negative width argument means left alignment with its absolute value.
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
    } else {
      while (i < n && IsDigit(format[i])) {
        // Clamping after each digit keeps the product near one million at most, so a long run of
        // digits cannot overflow int.
        spec.width = std::min(spec.width * 10 + (format[i] - '0'), kMaxWidth);
        ++i;
      }
    }
    if (i < n && format[i] == '.') {
      ++i;
      // A '.' with no digits after it means precision 0; a negative '*' value counts as no
      // precision at all.
      spec.precision = 0;
      if (i < n && format[i] == '*') {
        ++i;
        spec.precision = takeInt();
        if (spec.precision < 0) spec.precision = -1;
      } else {
        while (i < n && IsDigit(format[i])) {
          spec.precision = std::min(spec.precision * 10 + (format[i] - '0'), kMaxWidth);
          ++i;
        }
      }
    }
    // Length modifiers.
    auto at = [&](size_t k) -> Unit { return k < n ? format[k] : Unit(0); };
    if (at(i) == 'h') {
      spec.bits = at(i + 1) == 'h' ? 8 : 16;
      i += at(i + 1) == 'h' ? 2 : 1;
    } else if (at(i) == 'l') {
      // A single 'l' means 32 bits, even where the platform's long has 64; a full 64-bit value
      // needs "ll", "I64", 'j', 'z', 't' or 'q'.
      spec.bits = at(i + 1) == 'l' ? 64 : 32;
      i += at(i + 1) == 'l' ? 2 : 1;
    } else if (at(i) == 'I' && at(i + 1) == '6' && at(i + 2) == '4') {
      spec.bits = 64;
      i += 3;
    } else if (at(i) == 'I' && at(i + 1) == '3' && at(i + 2) == '2') {
      spec.bits = 32;
      i += 3;
    } else if (at(i) == 'j' || at(i) == 'z' || at(i) == 't' || at(i) == 'q') {
      spec.bits = 64;
      ++i;
    } else if (at(i) == 'L' || at(i) == 'w') {
      // Accepted without effect, since the argument's kind already tells a double or wide text.
      ++i;
    }
    if (i >= n) {  // a lone '%' or an unfinished conversion is written as it stands
      for (size_t k = start; k < n; ++k) out.Ascii(static_cast<char>(format[k] < 0x80 ? format[k] : '?'));
      return;
    }
    const Unit conv = format[i++];
    if (conv == '%') {
      out.Ascii('%');
      continue;
    }
    const bool known = conv == 'd' || conv == 'i' || conv == 'u' || conv == 'o' || conv == 'x' ||
                       conv == 'X' || conv == 'c' || conv == 'C' || conv == 's' || conv == 'S' ||
                       conv == 'p' || conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' ||
                       conv == 'g' || conv == 'G' || conv == 'a' || conv == 'A' || conv == 'n';
    // The unknown conversion is echoed from its '%' and takes no value argument, so in "%y %d" the
    // number still goes to "%d".
    if (!known) {
      for (size_t k = start; k < i; ++k) out.Ascii(static_cast<char>(format[k] < 0x80 ? format[k] : '?'));
      continue;
    }
    if (next >= args.size()) continue;  // missing argument: the conversion prints nothing
    const FormatArg& arg = args[next++];
    switch (conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        WriteInteger(out, spec, static_cast<char>(conv), arg);
        break;
      case 'p':
        // Pointers are printed at full width whatever modifier was given.
        spec.bits = 64;
        WriteInteger(out, spec, 'p', arg);
        break;
      case 'c': case 'C':
        WriteChar(out, spec, arg);
        break;
      case 's': case 'S':
        WriteString(out, spec, arg);
        break;
      // The argument has been taken all the same, which keeps later conversions in step.
      case 'n':
        break;  // never writes through an argument
      default:
        WriteFloat(out, spec, static_cast<char>(conv), arg);
        break;
    }
  }
}

}  // namespace

// Appends after the existing text. Neither `format` nor a string argument may point into `out`,
// because growing it can move its storage while they are still being read.
void FormatAppendV(std::string& out, std::string_view format, FormatArgs args) {
  NarrowOut o{out};
  FormatEngine<char>(o, format, args);
}

void FormatAppendV(WString& out, WStringView format, FormatArgs args) {
  WideOut o{out};
  // Literal text and wide arguments are copied unit for unit here; only narrow arguments are
  // decoded.
  FormatEngine<char16_t>(o, format, args);
}

}  // namespace Toveld
