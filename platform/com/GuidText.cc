/*
 * Formats a GUID with one snprintf, the last field byte by byte.
 */
#include "platform/com/GuidText.h"

#include <cstdio>

namespace Toveld {

std::string StringFromGuid(const GUID& guid) {
  const uint8_t* b = guid.Data4;
  // 32 digits, 4 hyphens, 2 braces and the terminating zero.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), static_cast<unsigned>(guid.Data2), static_cast<unsigned>(guid.Data3),
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  return text;
}

}  // namespace Toveld
