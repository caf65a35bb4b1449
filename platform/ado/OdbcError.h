// OdbcError: one failure a driver reported, as ADO's Error: Number is the
// native error number, Description the message text.
//
// Thread-safety: any thread; the object never changes.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/ado/AdoErrors.h"
#include "platform/ado/OdbcDiagnostics.h"

namespace Toveld {

class OdbcError : public Error {
 public:
  using PrimaryInterface = Error;

  // A new error with one reference in `*out`; E_OUTOFMEMORY when memory
  // runs out.
  static HRESULT Create(const OdbcDiagnostic& diagnostic, Error** out);

  HRESULT get_Number(int32_t* number) override;
  HRESULT get_Description(BSTR* description) override;

 protected:
  explicit OdbcError(OdbcDiagnostic diagnostic) : diagnostic_(std::move(diagnostic)) {}
  void* Face(REFIID iid) { return iid == IID_Error ? static_cast<Error*>(this) : nullptr; }

 private:
  const OdbcDiagnostic diagnostic_;
};

}  // namespace Toveld
