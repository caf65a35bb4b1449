#include "parsers/fennick/HtmlCharacterReference.h"

#include <algorithm>

#include "parsers/fennick/HtmlEntityTable.h"

namespace Toveld {
namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Numeric references beyond this value name no character.
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

}  // namespace

HtmlCharacterReference ReadHtmlCharacterReference(std::string_view text) {
  HtmlCharacterReference reference;
  size_t end = 1;
  if (end < text.size() && text[end] == '#') {
    const size_t digits = ++end;
    uint32_t value = 0;
    for (; end < text.size() && IsDigit(text[end]); ++end) {
      // Saturates: any longer number is out of range anyway.
      value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(text[end] - '0'), kMaxCodePoint + 1);
    }
    reference.digitsReachEnd = end == text.size();
    // No digits, NUL (which would end the text), surrogates and values
    // beyond Unicode name no character.
    if (end == digits || value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > kMaxCodePoint) {
      return reference;
    }
    reference.code = value;
  } else {
    while (end < text.size() && IsLetter(text[end])) ++end;
    if (end == 1) return reference;
    const HtmlEntity* entity = HtmlEntityTable::Find(text.substr(1, end - 1));
    if (entity == nullptr) return reference;
    reference.code = entity->code;
  }
  if (end < text.size() && text[end] == ';') ++end;
  reference.length = end;
  return reference;
}

}  // namespace Toveld
