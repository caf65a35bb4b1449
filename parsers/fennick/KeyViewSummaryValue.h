// KeyViewSummaryValue: the text of one element of a file's KeyView summary
// information, as it becomes an attribute value.
//
// By type: 8-bit text decoded as UTF-8; an integer as "%d"; a 64-bit value
// as "%ld Minutes" of 100-ns ticks for the editing time (element 9) and
// otherwise as a FILETIME in local time, in the C library's ctime form
// without its line feed; a boolean as "true" or "false"; UTF-16 text as it
// is; a double as "%lf".
#pragma once

#include <cstdint>

#include "platform/filtering/KeyViewInterface.h"
#include "runtime/Text.h"

namespace Toveld {

// The value of element `index`; false when the element holds nothing that
// can be shown (a type not listed, a missing value, a time the C library
// cannot show).
bool KeyViewSummaryValue(int32_t index, const KeyViewSummaryElement& element, WString& value);

}  // namespace Toveld
