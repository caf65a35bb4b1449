// ComError: the failure of a COM call that a helper raises rather than
// returns (the recordset helpers), carrying the call's HRESULT. A member's
// error frame reports it as any exception that is not a
// ServerRuntimeError.
#pragma once

#include "platform/HResult.h"

namespace Toveld {

struct ComError {
  HRESULT result;
};

// Raises ComError when `result` is a failure.
inline void ThrowIfFailed(HRESULT result) {
  if (FAILED(result)) throw ComError{result};
}

}  // namespace Toveld
