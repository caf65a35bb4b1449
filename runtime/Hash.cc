/*
 * Runs one rotate-and-xor loop in four forms, which differ only in how the text ends and how a
 * unit is folded.
 */
#include "runtime/Hash.h"

namespace Toveld {

uint32_t HashWideString(WStringView s) {
  uint32_t h = 0;
  // u"ab" gives 0x61, then 0x610 ^ 0x62 = 0x672.
  for (WChar c : s) h = RotateLeft4(h) ^ c;
  return h;
}

uint32_t HashWideCString(const WChar* s) {
  uint32_t h = 0;
  for (; *s; ++s) h = RotateLeft4(h) ^ *s;
  return h;
}

uint32_t CaseInsensitiveHash(WStringView s) {
  uint32_t h = 0;
  for (size_t i = 0; i < s.size(); ++i) h = RotateLeft4(h) ^ LoweredUnitAt(s, i);
  return h;
}

uint32_t CaseInsensitiveHashNarrow(WStringView s) {
  uint32_t h = 0;
  for (WChar c : s) h = RotateLeft4(h) ^ AsciiToLower(c);
  return h;
}

}  // namespace Toveld
