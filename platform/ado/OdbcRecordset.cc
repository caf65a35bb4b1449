/*
 * Steps through an executed statement one row at a time. Create describes the columns and fetches
 * the first row, and MoveNext fetches each later one; both go through Fetch, which keeps fields_
 * and atEnd_ in step. Once atEnd_ is set, by the last row, a failure or Close, nothing clears it.
 */
#include "platform/ado/OdbcRecordset.h"

#include <sqlext.h>

#include "platform/ado/OdbcConnection.h"
#include "platform/com/ComObject.h"

namespace Toveld {

HRESULT OdbcRecordset::Create(OdbcConnection& connection, SQLHSTMT statement, Recordset** out) {
  *out = nullptr;
  Recordset* made = nullptr;
  const HRESULT result = ComObjectOf<OdbcRecordset, ModuleLocking::None>::Create(
      IID_Recordset, reinterpret_cast<void**>(&made), connection, statement);
  if (FAILED(result)) {
    // The caller has given the statement up, so it is freed here. On the failures below, Release
    // ends the recordset, and its destructor's Close frees the statement.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return result;
  }
  OdbcRecordset* recordset = static_cast<OdbcRecordset*>(made);
  if (!recordset->fields_.Describe(statement, connection.HandsBlobsAsHexText())) {
    // The records must be read before Release, since freeing the statement discards them.
    connection.SetErrors(ReadOdbcDiagnostics(SQL_HANDLE_STMT, statement));
    made->Release();
    return E_FAIL;
  }
  if (!recordset->Fetch()) {
    made->Release();
    return E_FAIL;
  }
  *out = made;
  return S_OK;
}

OdbcRecordset::OdbcRecordset(OdbcConnection& connection, SQLHSTMT statement)
    : connection_(connection), statement_(statement), fields_(*static_cast<Recordset*>(this)) {
  connection_.AddRef();
}

OdbcRecordset::~OdbcRecordset() {
  // The statement is freed before the reference to its connection is given up. After an earlier
  // Close this does nothing more.
  Close();
  connection_.Release();
}

bool OdbcRecordset::Fetch() {
  // Done before moving, so that no value of the old row is left to read at EOF or after a failure.
  fields_.Clear();
  if (atEnd_) return true;
  // A statement without a result (an update) has no rows.
  int32_t columns = 0;
  fields_.get_Count(&columns);
  // SQLFetch would fail on a statement without a result, so it is not called for one.
  const SQLRETURN result = columns == 0 ? SQL_NO_DATA : SQLFetch(statement_);
  if (result == SQL_NO_DATA) {
    atEnd_ = true;
    return true;
  }
  if ((result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO) && fields_.Read(statement_)) return true;
  connection_.SetErrors(ReadOdbcDiagnostics(SQL_HANDLE_STMT, statement_));
  // Some columns may already hold values of the row that failed; clearing them makes the value
  // calls fail for all alike.
  fields_.Clear();
  atEnd_ = true;
  return false;
}

HRESULT OdbcRecordset::get_CursorLocation(CursorLocationEnum* location) {
  if (location == nullptr) return E_POINTER;
  *location = adUseServer;
  return S_OK;
}

HRESULT OdbcRecordset::put_CursorLocation(CursorLocationEnum) { return E_NOTIMPL; }

HRESULT OdbcRecordset::get_CursorType(CursorTypeEnum* type) {
  if (type == nullptr) return E_POINTER;
  *type = adOpenForwardOnly;
  return S_OK;
}

HRESULT OdbcRecordset::put_CursorType(CursorTypeEnum) { return E_NOTIMPL; }

HRESULT OdbcRecordset::get_Fields(Fields** fields) {
  if (fields == nullptr) return E_POINTER;
  // fields_ is a member, so this counts on the recordset and keeps it alive while the caller holds
  // the list.
  fields_.AddRef();
  *fields = &fields_;
  return S_OK;
}

HRESULT OdbcRecordset::Open(const VARIANT&, const VARIANT&, CursorTypeEnum, LockTypeEnum, int32_t) {
  return E_NOTIMPL;
}

HRESULT OdbcRecordset::AddNew(const VARIANT&, const VARIANT&) { return E_NOTIMPL; }

HRESULT OdbcRecordset::MoveFirst() { return E_NOTIMPL; }

HRESULT OdbcRecordset::MoveNext() {
  // Close sets atEnd_ too, so a closed recordset stops here and never fetches with a null
  // statement.
  if (atEnd_) return adErrNoCurrentRecord;
  return Fetch() ? S_OK : E_FAIL;
}

HRESULT OdbcRecordset::get_EOF(VARIANT_BOOL* atEnd) {
  if (atEnd == nullptr) return E_POINTER;
  *atEnd = atEnd_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT OdbcRecordset::get_RecordCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = -1;
  return S_OK;
}

HRESULT OdbcRecordset::Close() {
  // Callers may still hold fields after Close; their value calls then fail with
  // adErrNoCurrentRecord.
  fields_.Clear();
  atEnd_ = true;
  if (statement_ != SQL_NULL_HSTMT) {
    SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    statement_ = SQL_NULL_HSTMT;
  }
  return S_OK;
}

}  // namespace Toveld
