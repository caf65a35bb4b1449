// PropVariant: PROPVARIANT, the typed values of document properties, for
// the types that document filters and property sets hand out.
//
// The value's type is `vt`; the union member of that type holds the value.
// Strings belong to the PROPVARIANT: VT_LPSTR and VT_LPWSTR texts are
// CoTaskMemAlloc'd, VT_BSTR texts are BSTRs. PropVariantClear frees what
// the value owns and leaves VT_EMPTY.
//
// Thread-safety: none; a value is used by one thread.
#pragma once

#include <cstdint>

#include "platform/HResult.h"
#include "platform/automation/Bstr.h"
#include "platform/automation/VarType.h"

namespace Toveld {

struct PROPVARIANT {
  VARTYPE vt;
  uint16_t wReserved1;
  uint16_t wReserved2;
  uint16_t wReserved3;
  union {
    int32_t lVal;
    char* pszVal;
    char16_t* pwszVal;
    BSTR bstrVal;
  };
};

// Makes `value` VT_EMPTY without freeing anything.
void PropVariantInit(PROPVARIANT* value);
// Frees what `value` owns and makes it VT_EMPTY. S_OK; E_INVALIDARG for a
// null value.
HRESULT PropVariantClear(PROPVARIANT* value);

}  // namespace Toveld
