/*
 * Formats integers as text, either plain or so that string order follows numeric order.
 */
#include "runtime/SortableNumbers.h"

#include "runtime/Format.h"

namespace Toveld {

WString SortableIntText(int32_t v) {
  const int64_t wide = v;
  std::string digits = Format("%I64d", wide < 0 ? -wide : wide);
  int n = static_cast<int>(digits.size());
  if (v < 0) {
    // -12 gives "87" with prefix 48, so "4887" sorts before -5's "494".
    for (char& d : digits) d = static_cast<char>('9' - (d - '0'));
    n = -n;
  }
  return WidenLatin1(Format("%2d", n + 50) + digits);
}

std::string Int64ToText(int64_t v) { return Format("%I64d", v); }

}  // namespace Toveld
