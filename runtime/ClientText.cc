/*
 * Checks UTF-16 and 8-bit texts for characters that must not be stored or passed on. The Has
 * functions answer with a bool, while the Require functions throw a ServerRuntimeError that
 * carries `what`. Both widths share one control-character test, and the 8-bit versions also search
 * for C0 80, whose bytes pass that test singly.
 */
#include "runtime/ClientText.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

template <typename Unit>
bool IsControl(Unit c) {
  // Where char is signed, the byte C3 is -61 and would count as below 0x20 without this
  // conversion.
  const auto code = static_cast<std::make_unsigned_t<Unit>>(c);
  return code < 0x20 || code == 0x7F;
}

template <typename Text>
void RequireNoControl(Text text, WStringView what) {
  const auto found = std::find_if(text.begin(), text.end(), [](auto c) { return IsControl(c); });
  if (found == text.end()) return;
  const auto code = static_cast<std::make_unsigned_t<typename Text::value_type>>(*found);
  throw ServerRuntimeError(kErrorControlCharacterInText, what, static_cast<int32_t>(code));
}

}  // namespace

bool HasControlCharacter(WStringView text) {
  return std::any_of(text.begin(), text.end(), [](WChar c) { return IsControl(c); });
}

// A Java client's 8-bit text is its modified UTF-8, where NUL is the two
// bytes C0 80 (an overlong form that standard UTF-8 does not allow).
constexpr std::string_view kJavaNul = "\xC0\x80";

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsControl(c); }) ||
         text.find(kJavaNul) != std::string_view::npos;
}

bool HasUnpairedSurrogate(WStringView text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const WChar c = text[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    // Unpaired means a low unit met first, or a high unit at the end or without a low one after
    // it. D83D DE00 passes, and the extra step skips its low half.
    if (c >= 0xDC00 || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
    ++i;
  }
  return false;
}

void RequireNoNul(WStringView text, WStringView what) {
  if (text.find(u'\0') != WStringView::npos) throw ServerRuntimeError(kErrorNulInText, what);
}

void RequireNoControlCharacter(WStringView text, WStringView what) { RequireNoControl(text, what); }

void RequireNoControlCharacter(std::string_view text, WStringView what) {
  RequireNoControl(text, what);
  // Reports character 0, the one these two bytes stand for.
  if (text.find(kJavaNul) != std::string_view::npos) throw ServerRuntimeError(kErrorControlCharacterInText, what, 0);
}

void RequireInRange(WStringView what, int32_t value, int32_t lowest, int32_t highest) {
  if (value < lowest || value > highest) throw ServerRuntimeError(kErrorSettingOutOfRange, what, value, lowest, highest);
}

}  // namespace Toveld
