/*
 * Converts terms between 16-bit units and stored bytes, treating each unit, surrogates included,
 * as a character of its own.
 */
#include "index/format/TermText.h"

#include "runtime/Utf8.h"

namespace Toveld {

void EncodeTermBytes(WStringView term, std::string& out) {
  out.clear();
  WideToUtf8(term, out);
}

void DecodeTermBytes(std::string_view bytes, WString& out) {
  out.clear();
  // Each unit uses at least one byte, so this is enough.
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  auto at = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  auto continues = [&](size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
  for (size_t i = 0; i < n;) {
    const uint32_t lead = at(i++);
    if (lead < 0x80) {
      out.push_back(static_cast<WChar>(lead));
      continue;
    }
    // E2 82 AC takes two more bytes: 0x02, then 0x82, then 0x20AC.
    const int extra = (lead & 0xE0) == 0xC0 ? 1 : 2;
    uint32_t unit = lead & (extra == 1 ? 0x1F : 0x0F);
    for (int k = 0; k < extra && continues(i); ++k) unit = (unit << 6) | (at(i++) & 0x3F);
    out.push_back(static_cast<WChar>(unit));
  }
}

}  // namespace Toveld
