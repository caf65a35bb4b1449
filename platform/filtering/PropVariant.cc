/*
 * Resets property values, first freeing an owned string with the deallocator that matches its
 * type.
 */
#include "platform/filtering/PropVariant.h"

#include <cstring>

#include "platform/filtering/TaskMemory.h"

namespace Toveld {

void PropVariantInit(PROPVARIANT* value) { std::memset(value, 0, sizeof(PROPVARIANT)); }

HRESULT PropVariantClear(PROPVARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  switch (value->vt) {
    case VT_LPSTR: CoTaskMemFree(value->pszVal); break;
    case VT_LPWSTR: CoTaskMemFree(value->pwszVal); break;
    case VT_BSTR: SysFreeString(value->bstrVal); break;
    default: break;
  }
  // Zeroing also drops the freed pointer, so clearing the value again frees nothing.
  PropVariantInit(value);
  return S_OK;
}

}  // namespace Toveld
