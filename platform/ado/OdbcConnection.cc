/*
 * Wraps an ODBC environment and connection handle as an ADO Connection. Create allocates both
 * handles, Open connects, and Execute runs each command on a statement handle of its own, which it
 * passes to an OdbcRecordset. Failures of the driver calls in Open and Execute are read into
 * errors_ at once, and get_Errors builds its list from there.
 */
#include "platform/ado/OdbcConnection.h"

#include <sqlext.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/ado/OdbcErrors.h"
#include "platform/ado/OdbcRecordset.h"
#include "platform/com/ComObject.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// A null BSTR counts as empty text.
std::string Utf8Of(BSTR text) { return ToUtf8String(WStringView(text == nullptr ? u"" : text, SysStringLen(text))); }

}  // namespace

HRESULT OdbcConnection::Create(Connection** out) {
  if (out == nullptr) return E_POINTER;
  Connection* made = nullptr;
  const HRESULT result =
      ComObjectOf<OdbcConnection, ModuleLocking::None>::Create(IID_Connection, reinterpret_cast<void**>(&made));
  *out = nullptr;
  if (FAILED(result)) return result;
  // The handles are allocated after construction so that failure can be reported; Release then
  // destroys the object, and its destructor frees whatever was obtained.
  if (!static_cast<OdbcConnection*>(made)->Allocate()) {
    made->Release();
    return E_OUTOFMEMORY;
  }
  *out = made;
  return S_OK;
}

bool OdbcConnection::Allocate() {
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_))) {
    environment_ = SQL_NULL_HENV;
    return false;
  }
  // ODBC requires the version to be set before a connection handle is allocated from the
  // environment.
  if (!Succeeded(SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
    return false;
  }
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_))) {
    connection_ = SQL_NULL_HDBC;
    return false;
  }
  return true;
}

OdbcConnection::~OdbcConnection() {
  // ODBC wants the reverse order of creation: disconnect, free the connection, then the
  // environment. Null handles are skipped, as after a partial Allocate.
  Close();
  if (connection_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, connection_);
  if (environment_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

HRESULT OdbcConnection::Open(BSTR connectionString, BSTR, BSTR, int32_t) {
  if (open_) return adErrObjectOpen;
  std::string text = Utf8Of(connectionString);
  const SQLRETURN result = SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  // The text may hold a password: it does not stay in memory longer than
  // the call.
  std::fill(text.begin(), text.end(), '\0');
  if (!Succeeded(result)) {
    errors_ = ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection_);
    return E_FAIL;
  }
  errors_.clear();
  open_ = true;
  char dbms[64] = {};
  SQLSMALLINT length = 0;
  // Asked again at each Open, since the next connection string may name another driver.
  hexBlobs_ = Succeeded(SQLGetInfo(connection_, SQL_DBMS_NAME, dbms, sizeof dbms, &length)) &&
              std::string_view(dbms) == "SQLite";
  return S_OK;
}

HRESULT OdbcConnection::Execute(BSTR commandText, VARIANT* recordsAffected, int32_t, Recordset** rows) {
  if (rows == nullptr) return E_POINTER;
  *rows = nullptr;
  if (!open_) return adErrObjectClosed;
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement))) {
    // There is no statement to ask yet, so the connection holds the records.
    errors_ = ReadOdbcDiagnostics(SQL_HANDLE_DBC, connection_);
    return E_FAIL;
  }
  std::string text = Utf8Of(commandText);
  const SQLRETURN result = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  // SQL_NO_DATA is no failure: an UPDATE or DELETE that matched no row returns it.
  if (!Succeeded(result) && result != SQL_NO_DATA) {
    // Read before the handle is freed, because its records go with it.
    errors_ = ReadOdbcDiagnostics(SQL_HANDLE_STMT, statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return E_FAIL;
  }
  if (recordsAffected != nullptr) {
    // -1 stands for an unknown count, which drivers may also report themselves for a SELECT.
    SQLLEN count = -1;
    if (!Succeeded(SQLRowCount(statement, &count))) count = -1;
    VariantClear(recordsAffected);
    recordsAffected->vt = VT_I4;
    recordsAffected->lVal = static_cast<int32_t>(count);
  }
  errors_.clear();
  return OdbcRecordset::Create(*this, statement, rows);
}

HRESULT OdbcConnection::get_Errors(Errors** errors) {
  if (errors == nullptr) return E_POINTER;
  return OdbcErrors::Create(errors_, errors);
}

HRESULT OdbcConnection::Close() {
  // Closing twice, or without an Open, does nothing and still succeeds, so the destructor can call
  // this unconditionally.
  if (open_) {
    SQLDisconnect(connection_);
    open_ = false;
  }
  return S_OK;
}

}  // namespace Toveld
