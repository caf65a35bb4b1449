// BstrText: a BSTR argument as the core's text (up to its first NUL; a
// null BSTR is empty), and a core text as a new BSTR result.
#pragma once

#include "platform/HResult.h"
#include "platform/automation/Bstr.h"
#include "runtime/Text.h"

namespace Toveld {

inline WString BstrText(BSTR text) { return text == nullptr ? WString() : WString(text); }

// A new BSTR of `text` up to its first NUL in `*out`; E_OUTOFMEMORY (null
// `*out`) when it cannot be allocated.
inline HRESULT NewBstr(const WString& text, BSTR* out) {
  *out = SysAllocString(text.c_str());
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace Toveld
