/*
 * Switches a caller's default set to UTF-8 when the bytes themselves prove to be UTF-8.
 */
#include "parsers/fennick/UndeclaredCharset.h"

#include <algorithm>

#include "parsers/ParserContract.h"
#include "runtime/Utf8.h"

namespace Toveld {

int CharsetOfUndeclaredText(std::string_view bytes, int charset) {
  if (charset == kCharsetUtf8 || CharsetName(charset) == nullptr) return charset;
  const auto firstHigh =
      std::find_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (firstHigh == bytes.end()) return charset;
  // ASCII bytes are whole UTF-8 characters, so checking can start at the first high byte: 63 C3 A9
  // becomes UTF-8, 63 E9 keeps `charset`.
  const size_t ascii = static_cast<size_t>(firstHigh - bytes.begin());
  return IsWellFormedUtf8(bytes.substr(ascii)) ? kCharsetUtf8 : charset;
}

}  // namespace Toveld
