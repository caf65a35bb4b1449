// SortableNumbers: integer text forms used in index terms and file names.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/Text.h"

namespace Toveld {

// Text whose plain order equals the numeric order of v: the digit count plus
// 50 (negative counts for negative numbers, whose digits are replaced by
// their nines' complement) in two characters, then the digits.
// 0 -> "510", 123 -> "53123", -5 -> "494". REQUIRES: v != INT32_MIN.
WString SortableIntText(int32_t v);

// Decimal text of a signed 64-bit value.
std::string Int64ToText(int64_t v);

}  // namespace Toveld
