/*
 * Wraps one diagnostic record in a COM object that takes its values at construction and afterwards
 * only hands them out.
 */
#include "platform/ado/OdbcError.h"

#include "platform/com/ComObject.h"

namespace Toveld {

HRESULT OdbcError::Create(const OdbcDiagnostic& diagnostic, Error** out) {
  return ComObjectOf<OdbcError, ModuleLocking::None>::Create(IID_Error, reinterpret_cast<void**>(out), diagnostic);
}

HRESULT OdbcError::get_Number(int32_t* number) {
  if (number == nullptr) return E_POINTER;
  *number = diagnostic_.number;
  return S_OK;
}

HRESULT OdbcError::get_Description(BSTR* description) {
  if (description == nullptr) return E_POINTER;
  *description = SysAllocStringLen(diagnostic_.description.data(),
                                   static_cast<uint32_t>(diagnostic_.description.size()));
  return *description == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace Toveld
