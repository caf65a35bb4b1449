// OdbcRecordset: the rows of an executed ODBC statement, as a forward-only
// ADO Recordset. It stands on the first row when made (EOF at once when
// there is none); MoveNext reads the next. A failure of the driver while
// moving fails the call with E_FAIL, puts the driver's records in the
// connection's Errors and leaves the recordset at EOF. Close frees the
// statement; a closed recordset is at EOF. Opening, adding rows and moving
// back are not offered (E_NOTIMPL); RecordCount is -1 (unknown).
//
// The recordset holds a reference to its connection, which must not be
// closed while the recordset is open.
//
// Thread-safety: none; a recordset is used by one thread at a time.
#pragma once

#include <sql.h>

#include <memory>

#include "platform/ado/AdoRecordset.h"
#include "platform/ado/OdbcFields.h"

namespace Toveld {

class OdbcConnection;

class OdbcRecordset : public Recordset {
 public:
  using PrimaryInterface = Recordset;

  // Takes over `statement`, which has just been executed on `connection`,
  // describes its columns and reads its first row, with one reference in
  // `*out`. On a failure of the driver: E_FAIL, the statement freed, the
  // records in the connection's Errors, `*out` null.
  static HRESULT Create(OdbcConnection& connection, SQLHSTMT statement, Recordset** out);

  HRESULT get_CursorLocation(CursorLocationEnum* location) override;
  HRESULT put_CursorLocation(CursorLocationEnum location) override;
  HRESULT get_CursorType(CursorTypeEnum* type) override;
  HRESULT put_CursorType(CursorTypeEnum type) override;
  HRESULT get_Fields(Fields** fields) override;
  HRESULT Open(const VARIANT& source, const VARIANT& activeConnection, CursorTypeEnum cursorType,
               LockTypeEnum lockType, int32_t options) override;
  HRESULT AddNew(const VARIANT& fieldList, const VARIANT& values) override;
  HRESULT MoveFirst() override;
  HRESULT MoveNext() override;
  HRESULT get_EOF(VARIANT_BOOL* atEnd) override;
  HRESULT get_RecordCount(int32_t* count) override;
  HRESULT Close() override;

 protected:
  OdbcRecordset(OdbcConnection& connection, SQLHSTMT statement);
  ~OdbcRecordset();
  void* Face(REFIID iid) { return iid == IID_Recordset ? static_cast<Recordset*>(this) : nullptr; }

 private:
  // Reads the next row; false (and EOF, the records in the connection's
  // Errors) when the driver fails.
  bool Fetch();

  OdbcConnection& connection_;
  SQLHSTMT statement_;
  OdbcFields fields_;
  bool atEnd_ = false;
};

}  // namespace Toveld
