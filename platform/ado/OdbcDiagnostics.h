// OdbcDiagnostics: the diagnostic records an ODBC handle holds after a
// call, as ADO's Errors list shows them: the native error number and the
// message text.
//
// Thread-safety: as the handle's.
#pragma once

#include <sql.h>

#include <cstdint>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

struct OdbcDiagnostic {
  int32_t number;
  WString description;
};

// Every record of `handle` (of `handleType`), in order.
std::vector<OdbcDiagnostic> ReadOdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

}  // namespace Toveld
