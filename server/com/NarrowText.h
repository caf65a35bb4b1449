// NarrowText: the core's 8-bit settings (UTF-8) as COM text and back. A
// BSTR argument is taken up to its first NUL (a null BSTR is empty) and
// encoded as well-formed UTF-8, so no character is lost; 8-bit text is
// decoded strictly, an invalid byte sequence becoming U+FFFD.
#pragma once

#include <string>

#include "platform/automation/Bstr.h"
#include "runtime/Text.h"
#include "runtime/Utf8.h"
#include "server/com/BstrText.h"

namespace Toveld {

inline std::string NarrowText(BSTR text) {
  std::string narrow;
  AppendUtf8CodePoints(BstrText(text), narrow);
  return narrow;
}

// A new BSTR of the 8-bit `text` in `*out` (NewBstr).
inline HRESULT NewBstrOfNarrow(const std::string& text, BSTR* out) { return NewBstr(DecodeUtf8Strict(text), out); }

}  // namespace Toveld
