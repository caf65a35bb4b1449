// BstrText: the text a BSTR holds, as a test compares it (empty for a null
// BSTR). The BSTR stays the caller's to free.
#pragma once

#include "platform/automation/Bstr.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

inline WString BstrText(BSTR text) { return WString(text ? text : u"", SysStringLen(text)); }

}  // namespace Toveld::Testing
