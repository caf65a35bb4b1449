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

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return IsControl(c); });
}

bool HasUnpairedSurrogate(WStringView text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const WChar c = text[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (c >= 0xDC00 || i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
    ++i;
  }
  return false;
}

void RequireNoNul(WStringView text, WStringView what) {
  if (text.find(u'\0') != WStringView::npos) throw ServerRuntimeError(kErrorNulInText, what);
}

void RequireNoControlCharacter(WStringView text, WStringView what) { RequireNoControl(text, what); }

void RequireNoControlCharacter(std::string_view text, WStringView what) { RequireNoControl(text, what); }

void RequireInRange(WStringView what, int32_t value, int32_t lowest, int32_t highest) {
  if (value < lowest || value > highest) throw ServerRuntimeError(kErrorSettingOutOfRange, what, value, lowest, highest);
}

}  // namespace Toveld
