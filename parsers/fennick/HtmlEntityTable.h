// HtmlEntityTable: the named character references an HTML document may
// use (those of HTML 4.01) with their code points, except that "nbsp" is a
// plain space (32), so that it separates words like one.
//
// The table is sorted without regard to case; of two names that differ
// only in case, the one with the capital comes first, except in the pairs
// dagger/Dagger, darr/dArr, harr/hArr, larr/lArr, prime/Prime, rarr/rArr and
// uarr/uArr. Lookups of a name in the wrong case depend on that order.
//
// Thread-safety: constant; any thread.
#pragma once

#include <span>
#include <string_view>

namespace Toveld {

struct HtmlEntity {
  std::string_view name;
  char16_t code;
};

class HtmlEntityTable {
 public:
  static std::span<const HtmlEntity> Entries();
  // The entry named exactly `name`; failing that, the first in table order
  // whose name equals it ignoring case; null when there is none.
  static const HtmlEntity* Find(std::string_view name);
};

}  // namespace Toveld
