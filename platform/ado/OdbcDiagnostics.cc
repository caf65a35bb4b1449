/*
 * Asks the driver manager for a handle's records one by one, from number 1 until none is returned,
 * and converts each message from UTF-8.
 */
#include "platform/ado/OdbcDiagnostics.h"

#include <sqlext.h>

#include <algorithm>
#include <string>

#include "runtime/Utf8.h"

namespace Toveld {

std::vector<OdbcDiagnostic> ReadOdbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
  std::vector<OdbcDiagnostic> records;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::string message(512, '\0');
    SQLRETURN result = SQLGetDiagRec(handleType, handle, record, state, &native,
                                     reinterpret_cast<SQLCHAR*>(message.data()),
                                     static_cast<SQLSMALLINT>(message.size()), &length);
    // The reported length excludes the terminator: a message of 700 bytes is cut at 511, then read
    // again into 701.
    if (result == SQL_SUCCESS_WITH_INFO && static_cast<size_t>(length) >= message.size()) {
      message.assign(static_cast<size_t>(length) + 1, '\0');
      result = SQLGetDiagRec(handleType, handle, record, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                             static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO) break;
    // Drops the terminator and unused padding, and never exceeds what the buffer could hold.
    message.resize(std::min(static_cast<size_t>(length), message.size() - 1));
    records.push_back({static_cast<int32_t>(native), UTF8ToWide(message)});
  }
  return records;
}

}  // namespace Toveld
