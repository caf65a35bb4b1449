/*
 * Serves a fixed list of driver diagnostics by position, making the Error object for an item at
 * each lookup.
 */
#include "platform/ado/OdbcErrors.h"

#include "platform/ado/OdbcError.h"
#include "platform/com/ComObject.h"

namespace Toveld {

HRESULT OdbcErrors::Create(const std::vector<OdbcDiagnostic>& diagnostics, Errors** out) {
  return ComObjectOf<OdbcErrors, ModuleLocking::None>::Create(IID_Errors, reinterpret_cast<void**>(out), diagnostics);
}

HRESULT OdbcErrors::get_Count(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int32_t>(diagnostics_.size());
  return S_OK;
}

HRESULT OdbcErrors::get_Item(const VARIANT& index, Error** error) {
  if (error == nullptr) return E_POINTER;
  *error = nullptr;
  // Stays -1 for any other variant type, so a text index ends as adErrItemNotFound. The sign is
  // tested before the cast to size_t, which would turn -1 into a huge number.
  int32_t position = -1;
  if (index.vt == VT_I4) position = index.lVal;
  if (index.vt == VT_I2) position = index.iVal;
  if (position < 0 || static_cast<size_t>(position) >= diagnostics_.size()) return adErrItemNotFound;
  return OdbcError::Create(diagnostics_[static_cast<size_t>(position)], error);
}

}  // namespace Toveld
