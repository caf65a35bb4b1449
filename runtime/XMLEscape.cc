#include "runtime/XMLEscape.h"

#include <cstdint>

#include "runtime/Utf8.h"
#include "runtime/XMLStackTokens.h"

namespace {

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// One step over UTF-8 input: the code point at `i` and the bytes it takes.
// `valid` is false for malformed input (then `length` covers the lead byte
// and the continuation bytes that still fit the sequence) and for code
// points XML 1.0 does not allow. A high surrogate written as 3 bytes and
// followed by a low one written as 3 bytes is read as one character.
struct Step {
  uint32_t codePoint;
  size_t length;
  bool valid;
};

// Decodes a 3-byte sequence at `i` without judging surrogates; false when
// the bytes are not one.
bool Decode3(std::string_view s, size_t i, uint32_t& cp) {
  if (i + 3 > s.size()) return false;
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  const auto b2 = static_cast<unsigned char>(s[i + 2]);
  if ((b0 & 0xF0) != 0xE0 || !IsContinuation(b1) || !IsContinuation(b2)) return false;
  cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
  return cp >= 0x800;
}

Step NextStep(std::string_view s, size_t i) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    const bool allowed = lead >= 0x20 || lead == 0x09 || lead == 0x0A || lead == 0x0D;
    return {lead, 1, allowed};
  }
  size_t need;
  uint32_t cp;
  uint32_t minimum;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, cp = lead & 0x1Fu, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 3, cp = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, cp = lead & 0x07u, minimum = 0x10000;
  } else {
    return {0, 1, false};
  }
  size_t length = 1;
  while (length < need && i + length < s.size() &&
         IsContinuation(static_cast<unsigned char>(s[i + length]))) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + length]) & 0x3Fu);
    ++length;
  }
  if (length < need || cp < minimum || cp > 0x10FFFF) return {0, length, false};
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    uint32_t low;
    if (Decode3(s, i + 3, low) && low >= 0xDC00 && low <= 0xDFFF) {
      return {0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00), 6, true};
    }
    return {cp, 3, false};
  }
  if (cp >= 0xDC00 && cp <= 0xDFFF) return {cp, 3, false};
  if (cp == 0xFFFE || cp == 0xFFFF) return {cp, 3, false};
  return {cp, length, true};
}

void AppendCodePoint(std::string& out, uint32_t cp) {
  char bytes[4];
  out.append(bytes, Toveld::EncodeUtf8(cp, bytes));
}

// Walks `value`, handing every allowed ASCII character to `ascii` (which
// appends it, escaped as needed) and copying or repairing everything else;
// `other` is told of every character that did not go to `ascii`.
template <typename AsciiWriter, typename OtherSeen>
void AppendSanitized(std::string& out, std::string_view value, AsciiWriter&& ascii, OtherSeen&& other) {
  out.reserve(out.size() + value.size());
  size_t i = 0;
  while (i < value.size()) {
    const Step step = NextStep(value, i);
    if (step.valid && step.codePoint < 0x80) {
      ascii(static_cast<char>(step.codePoint));
      i += step.length;
      continue;
    }
    other();
    if (!step.valid) {
      out.append(XMLStackTokens::kReplacement);
    } else if (step.length == 6) {
      AppendCodePoint(out, step.codePoint);
    } else {
      out.append(value.substr(i, step.length));
    }
    i += step.length;
  }
}

}  // namespace

void AppendEscapedXMLText(std::string& out, std::string_view value, int precedingBrackets) {
  int brackets = precedingBrackets;
  AppendSanitized(out, value, [&](char c) {
    if (c == '&') {
      out.append(XMLStackTokens::kAmpersand);
    } else if (c == '<') {
      out.append(XMLStackTokens::kLessThan);
    } else if (c == '>' && brackets >= 2) {
      out.append(XMLStackTokens::kGreaterThan);
    } else {
      out.push_back(c);
    }
    brackets = c == ']' ? brackets + 1 : 0;
  }, [&] { brackets = 0; });
}

void AppendEscapedXMLAttribute(std::string& out, std::string_view value) {
  AppendSanitized(out, value, [&](char c) {
    if (c == '&') {
      out.append(XMLStackTokens::kAmpersand);
    } else if (c == '<') {
      out.append(XMLStackTokens::kLessThan);
    } else if (c == '"') {
      out.append(XMLStackTokens::kQuoteEntity);
    } else {
      out.push_back(c);
    }
  }, [] {});
}
