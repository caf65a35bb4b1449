// OdbcErrors: the failures of one call of an ODBC connection or of its
// recordset, as ADO's Errors list: a snapshot taken when the list is asked
// for, in the order the driver reported them.
//
// Thread-safety: any thread; the list never changes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ado/AdoErrors.h"
#include "platform/ado/AdoTypes.h"
#include "platform/ado/OdbcDiagnostics.h"

namespace Toveld {

class OdbcErrors : public Errors {
 public:
  using PrimaryInterface = Errors;

  // A new list of `diagnostics` with one reference in `*out`;
  // E_OUTOFMEMORY when memory runs out.
  static HRESULT Create(const std::vector<OdbcDiagnostic>& diagnostics, Errors** out);

  HRESULT get_Count(int32_t* count) override;
  // Items are found by their number from 0 (VT_I2 or VT_I4).
  HRESULT get_Item(const VARIANT& index, Error** error) override;

 protected:
  explicit OdbcErrors(std::vector<OdbcDiagnostic> diagnostics) : diagnostics_(std::move(diagnostics)) {}
  void* Face(REFIID iid) { return iid == IID_Errors ? static_cast<Errors*>(this) : nullptr; }

 private:
  const std::vector<OdbcDiagnostic> diagnostics_;
};

}  // namespace Toveld
