/*
 * Walks the string from one '&' to the next and rewrites it in place, looking up positions afresh
 * after each replacement.
 */
#include "parsers/fennick/DecodeLinkEntities.h"

#include <string_view>

#include "parsers/fennick/HtmlEntityTable.h"
#include "runtime/Utf8.h"

namespace Toveld {

void DecodeLinkEntities(std::string& value) {
  // Going on at amp + 1 steps over a decoded '&': "&amp;lt;" becomes "&lt;" and stays so.
  for (size_t amp = value.find('&'); amp != std::string::npos; amp = value.find('&', amp + 1)) {
    const size_t semicolon = value.find(';', amp + 1);
    // No later '&' can have a ';' either.
    if (semicolon == std::string::npos) return;
    const std::string_view name = std::string_view(value).substr(amp + 1, semicolon - amp - 1);
    if (const HtmlEntity* entity = HtmlEntityTable::Find(name)) {
      char bytes[4];
      const size_t length = EncodeUtf8(entity->code, bytes);
      value.replace(amp, semicolon + 1 - amp, bytes, length);
    }
  }
}

}  // namespace Toveld
