#include "runtime/Utf8.h"

namespace Toveld {

size_t EncodeUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    if (out) out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    if (out) {
      out[0] = static_cast<char>(0xC0 | (cp >> 6));
      out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return 2;
  }
  if (cp < 0x10000) {
    if (out) {
      out[0] = static_cast<char>(0xE0 | (cp >> 12));
      out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return 3;
  }
  if (cp < 0x200000) {
    if (out) {
      out[0] = static_cast<char>(0xF0 | (cp >> 18));
      out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return 4;
  }
  return 0;
}

size_t EncodeUtf16(char32_t code, WChar units[2]) {
  if (code <= 0xFFFF) {
    units[0] = static_cast<WChar>(code);
    return 1;
  }
  code -= 0x10000;
  units[0] = static_cast<WChar>(0xD800 + (code >> 10));
  units[1] = static_cast<WChar>(0xDC00 + (code & 0x3FF));
  return 2;
}

size_t EncodeUtf8Units(WStringView in, char* out) {
  char* p = out;
  for (WChar c : in) {
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
    } else {
      p += EncodeUtf8(c, p);
    }
  }
  return static_cast<size_t>(p - out);
}

void WideToUtf8(WStringView in, std::string& out) {
  if (in.empty()) return;
  // At most 3 bytes a unit; one pass, then cut to what was written.
  out.resize(in.size() * 3);
  out.resize(EncodeUtf8Units(in, out.data()));
}

std::string ToUtf8String(WStringView in) {
  std::string out;
  WideToUtf8(in, out);
  return out;
}

namespace {

// AppendUtf8CodePoints, each escaped byte as that byte when `escapedBytes`.
void AppendCodePoints(WStringView in, std::string& out, bool escapedBytes) {
  char bytes[4];
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t c = in[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (const int byte = escapedBytes ? EscapedByteAt(in, i) : -1; byte >= 0) {
      out.push_back(static_cast<char>(byte));
      continue;
    }
    out.append(bytes, EncodeUtf8(c, bytes));
  }
}

}  // namespace

void AppendUtf8CodePoints(WStringView in, std::string& out) { AppendCodePoints(in, out, false); }

namespace {

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// One decoding step; `end` bounds the input (bytes at or past it read as 0),
// or is null for zero-terminated input. A byte read as 0 is never a
// continuation, so no step reads past a terminator.
inline char32_t DecodeStep(const unsigned char*& p, const unsigned char* end) {
  auto at = [&](size_t k) -> unsigned char { return (end && p + k >= end) ? 0 : p[k]; };
  const unsigned char lead = at(0);
  if (lead == 0) return 0;
  if (lead < 0x80) {
    if (lead == 0x0A && at(1) == 0x0A) {
      p += 2;
      return 0x2029;
    }
    ++p;
    return lead;
  }
  // The lead gives the length and the bits it carries; the second byte's
  // range rules out overlong forms and values beyond U+10FFFF. The 3-byte
  // forms of surrogates are accepted: stored text holds them.
  size_t length;
  char32_t code;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++p;
    return 0xFFFD;
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = at(k);
    if (b < low || b > high) {
      p += k;
      return 0xFFFD;
    }
    code = (code << 6) | (b & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  p += length;
  return code;
}

// Decodes bytes[0, length) and hands each character's code point to
// `sink`; stops at a 0 byte or when `sink` answers false.
template <typename Sink>
void DecodeBounded(const char* bytes, size_t length, Sink&& sink) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = p + length;
  while (p < end) {
    const char32_t code = DecodeStep(p, end);
    if (code == 0 || !sink(code)) return;
  }
}

inline WChar HighSurrogate(char32_t code) { return static_cast<WChar>(0xD800 + ((code - 0x10000) >> 10)); }
inline WChar LowSurrogate(char32_t code) { return static_cast<WChar>(0xDC00 + ((code - 0x10000) & 0x3FF)); }

}  // namespace

char32_t DecodeUTF8Char(const unsigned char*& p) { return DecodeStep(p, nullptr); }

void AppendUTF8(const char* bytes, size_t length, WString& out) {
  out.clear();
  out.reserve(length);
  DecodeBounded(bytes, length, [&](char32_t code) {
    if (code > 0xFFFF) {
      out.push_back(HighSurrogate(code));
      out.push_back(LowSurrogate(code));
    } else {
      out.push_back(static_cast<WChar>(code));
    }
    return true;
  });
}

WString UTF8ToWide(const char* bytes, size_t length) {
  WString out;
  AppendUTF8(bytes, length, out);
  return out;
}

WString UTF8ToWide(const std::string& in) { return UTF8ToWide(in.data(), in.size()); }

size_t DecodeUTF8ToBuffer(const char* bytes, size_t length, WChar* buffer, size_t capacity) {
  size_t written = 0;
  if (capacity == 0) return 0;
  DecodeBounded(bytes, length, [&](char32_t code) {
    if (code > 0xFFFF) {
      if (capacity - written < 2) return false;
      buffer[written++] = HighSurrogate(code);
      buffer[written++] = LowSurrogate(code);
    } else {
      buffer[written++] = static_cast<WChar>(code);
    }
    return written < capacity;
  });
  if (written < capacity) buffer[written] = 0;
  return written;
}

namespace {

// The length of the well-formed sequence at in[i] (no overlong form, no
// surrogate, nothing beyond U+10FFFF) with its code point, or 0 when the
// bytes there form none.
size_t StrictSequence(std::string_view in, size_t i, uint32_t& cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  const unsigned char b = byte(i);
  size_t len;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F;
    len = 2;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F;
    len = 3;
  } else if ((b & 0xF8) == 0xF0) {
    cp = b & 0x07;
    len = 4;
  } else {
    return 0;
  }
  if (i + len > in.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if (!IsContinuation(byte(i + k))) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

namespace {

// `in` decoded strictly, each byte that belongs to no well-formed sequence
// given to `invalid` for the unit that stands for it.
template <typename Invalid>
WString DecodeStrictly(std::string_view in, Invalid invalid) {
  WString out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    uint32_t cp;
    const size_t len = StrictSequence(in, i, cp);
    if (len == 0) {
      out.push_back(invalid(static_cast<unsigned char>(in[i])));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out.push_back(HighSurrogate(cp));
      out.push_back(LowSurrogate(cp));
    } else {
      out.push_back(static_cast<WChar>(cp));
    }
    i += len;
  }
  return out;
}

}  // namespace

WString DecodeUtf8Strict(std::string_view in) {
  return DecodeStrictly(in, [](unsigned char) { return WChar{0xFFFD}; });
}

WString DecodeSystemName(std::string_view in) {
  return DecodeStrictly(in, [](unsigned char b) { return static_cast<WChar>(kEscapedByteBase + b); });
}

int EscapedByteAt(WStringView text, size_t i) {
  const WChar c = text[i];
  if (c < kEscapedByteBase + 0x80 || c > kEscapedByteBase + 0xFF) return -1;
  // The low half of a surrogate pair is a character, not a byte.
  if (i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) return -1;
  return c - kEscapedByteBase;
}

WString WithEscapedBytesEncoded(WStringView text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  WString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int byte = EscapedByteAt(text, i);
    if (byte < 0) {
      out.push_back(text[i]);
    } else {
      out += {u'%', static_cast<WChar>(kHex[byte >> 4]), static_cast<WChar>(kHex[byte & 0xF])};
    }
  }
  return out;
}

void AppendSystemName(WStringView in, std::string& out) { AppendCodePoints(in, out, true); }

bool IsWellFormedUtf8(std::string_view in) {
  for (size_t i = 0; i < in.size();) {
    uint32_t cp;
    const size_t len = StrictSequence(in, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace Toveld
