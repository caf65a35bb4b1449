// Bstr: BSTR, the counted UTF-16 strings of OLE Automation.
//
// A BSTR points at the first unit of its text; the 32-bit byte length sits
// just before it and a 0 unit just after, so it also reads as a
// zero-terminated string. A null BSTR is the empty string. Strings are
// allocated with malloc, so any library with a copy of these functions may
// free a BSTR that another one made.
//
// Thread-safety: any thread; a string is used by one thread at a time.
#pragma once

#include <cstdint>

namespace Toveld {

using BSTR = char16_t*;

// A new string with the units of `text` up to its 0 (null: an empty
// string); null when memory runs out.
BSTR SysAllocString(const char16_t* text);
// A new string of `length` units copied from `text` (null: left zeroed);
// null when memory runs out.
BSTR SysAllocStringLen(const char16_t* text, uint32_t length);
// Frees `text`; a null string is ignored.
void SysFreeString(BSTR text);
// The number of units of `text`; 0 for null.
uint32_t SysStringLen(BSTR text);

}  // namespace Toveld
