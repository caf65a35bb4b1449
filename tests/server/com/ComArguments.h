// ComArguments: what a test of a COM object passes and takes: a BSTR
// argument that frees itself (BstrArg), a BSTR result taken as text
// (freed), and the description of the calling thread's error information.
#pragma once

#include "platform/automation/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "runtime/Text.h"
#include "tests/support/BstrArg.h"

namespace Toveld::Testing {

// The text of `text` ("(null)" for a null BSTR); frees it.
inline WString TakenText(BSTR text) {
  WString value = text == nullptr ? u"(null)" : text;
  SysFreeString(text);
  return value;
}

// The description of the thread's error information, "(none)" without.
inline WString ErrorDescription() {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.Out()) != S_OK) return u"(none)";
  BSTR text = nullptr;
  info->GetDescription(&text);
  return TakenText(text);
}

}  // namespace Toveld::Testing
