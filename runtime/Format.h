// Format: the system's one printf-style formatter.
//
// Every printf-style format of the server (log lines, error messages built
// from catalogue templates, file names such as "%d.dmp") goes through here.
// Arguments are captured with their types, so a format that does not match
// its arguments prints a '?' in place of the mismatched conversion and never
// reads memory it was not given; `%n` writes nothing. Numbers never depend on
// the process locale.
//
// Conversions: d i u o x X c s S p f F e E g G a A %, flags "-+ #0", width and
// precision (digits or '*'), length modifiers hh h l ll I32 I64 j z t L.
// Integers are cut to the width their modifier names: none and 'l' are 32
// bits, 'I64'/'ll'/'j'/'z'/'t' are 64, 'h' 16 and 'hh' 8.
//
// String conversions print the string they are given, narrow or wide. In an
// 8-bit format, wide text is written as UTF-8 (one sequence per 16-bit unit);
// in a wide format, 8-bit text is read as UTF-8. Precision counts the units
// of the argument as given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/Text.h"

namespace Toveld {

// One captured argument. Holds pointers to string data, not copies: use it
// only within the full expression that made it.
class FormatArg {
 public:
  enum class Kind : uint8_t { Signed, Unsigned, Double, Narrow, Wide, Pointer };

  template <typename T>
    requires(std::is_integral_v<T> && std::is_signed_v<T>)
  FormatArg(T v) : kind_(Kind::Signed) { value_.i = v; }
  template <typename T>
    requires(std::is_integral_v<T> && std::is_unsigned_v<T>)
  FormatArg(T v) : kind_(Kind::Unsigned) { value_.u = v; }
  template <typename T>
    requires std::is_enum_v<T>
  FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
  FormatArg(double v) : kind_(Kind::Double) { value_.d = v; }
  FormatArg(const char* s) : kind_(Kind::Narrow) { SetText(s, s ? std::char_traits<char>::length(s) : 0); }
  FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
  FormatArg(const std::string& s) : kind_(Kind::Narrow) { SetText(s.data(), s.size()); }
  FormatArg(std::string_view s) : kind_(Kind::Narrow) { SetText(s.data(), s.size()); }
  FormatArg(const WChar* s) : kind_(Kind::Wide) { SetText(s, s ? WLength(s) : 0); }
  FormatArg(WChar* s) : FormatArg(static_cast<const WChar*>(s)) {}
  FormatArg(const WString& s) : kind_(Kind::Wide) { SetText(s.data(), s.size()); }
  FormatArg(WStringView s) : kind_(Kind::Wide) { SetText(s.data(), s.size()); }
  FormatArg(const void* p) : kind_(Kind::Pointer) { value_.u = reinterpret_cast<uintptr_t>(p); }
  FormatArg(std::nullptr_t) : kind_(Kind::Pointer) { value_.u = 0; }

  Kind kind() const { return kind_; }
  int64_t AsSigned() const { return value_.i; }
  uint64_t AsUnsigned() const { return value_.u; }
  double AsDouble() const { return value_.d; }
  // Null when the caller passed a null string pointer.
  const char* narrow() const { return static_cast<const char*>(text_); }
  const WChar* wide() const { return static_cast<const WChar*>(text_); }
  size_t length() const { return length_; }

 private:
  void SetText(const void* p, size_t n) {
    text_ = p;
    length_ = n;
  }

  Kind kind_;
  union {
    int64_t i;
    uint64_t u;
    double d;
  } value_{};
  const void* text_ = nullptr;
  size_t length_ = 0;
};

using FormatArgs = std::span<const FormatArg>;

// Appends the formatted text to `out`.
void FormatAppendV(std::string& out, std::string_view format, FormatArgs args);
void FormatAppendV(WString& out, WStringView format, FormatArgs args);

inline std::string FormatV(std::string_view format, FormatArgs args) {
  std::string out;
  FormatAppendV(out, format, args);
  return out;
}
inline WString FormatV(WStringView format, FormatArgs args) {
  WString out;
  FormatAppendV(out, format, args);
  return out;
}

// Captures arguments for a `FormatArgs` parameter:
//   const auto captured = CaptureFormatArgs(args...);  Use(FormatArgs(captured));
template <typename... Args>
std::array<FormatArg, sizeof...(Args)> CaptureFormatArgs(const Args&... args) {
  return {FormatArg(args)...};
}

// Formats an 8-bit format into UTF-8 text.
template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> captured{FormatArg(args)...};
  return FormatV(format, FormatArgs(captured.data(), captured.size()));
}

// Formats a wide template (the message catalogue's) into wide text.
template <typename... Args>
WString FormatWide(WStringView format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> captured{FormatArg(args)...};
  return FormatV(format, FormatArgs(captured.data(), captured.size()));
}

}  // namespace Toveld
