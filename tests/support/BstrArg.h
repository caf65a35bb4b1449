// BstrArg: a BSTR argument that frees itself when the call is over, made
// from a text of any length (NUL units included) or from a C string (a
// null pointer passes a null BSTR). ItemIndex: the VARIANT that names an
// item of a collection object by its position.
#pragma once

#include <cstdint>

#include "platform/automation/Bstr.h"
#include "platform/automation/Variant.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

class BstrArg {
 public:
  explicit BstrArg(const char16_t* text) : text_(SysAllocString(text)) {}
  explicit BstrArg(const WString& text)
      : text_(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) {}
  ~BstrArg() { SysFreeString(text_); }
  BstrArg(const BstrArg&) = delete;
  BstrArg& operator=(const BstrArg&) = delete;
  operator BSTR() const { return text_; }

 private:
  BSTR text_;
};

inline VARIANT ItemIndex(int32_t i) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = i;
  return index;
}

}  // namespace Toveld::Testing
