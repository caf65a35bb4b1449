// OdbcConnection: ADO's Connection over unixODBC, the provider through
// which the database crawler reads its rows.
//
// Open hands the connection string to the driver manager as it stands
// (SQLDriverConnect, no prompt): the caller puts the user and password in
// it, and Open's user and password arguments are not used. Texts pass to
// the driver manager as UTF-8; values come back as the fields say
// (OdbcField.h). Execute runs a statement directly and gives its rows as a
// forward-only recordset (OdbcRecordset.h).
//
// Every failing call answers E_FAIL and leaves the driver's diagnostic
// records in Errors (Number the native error, Description the message);
// a call that succeeds empties the list. Open on an open connection fails
// with adErrObjectOpen, Execute on a closed one with adErrObjectClosed
// (neither touches Errors).
//
// Thread-safety: none; a connection and its recordsets are used by one
// thread at a time.
#pragma once

#include <sql.h>

#include <utility>
#include <vector>

#include "platform/ado/AdoConnection.h"
#include "platform/ado/OdbcDiagnostics.h"

namespace Toveld {

class OdbcConnection : public Connection {
 public:
  using PrimaryInterface = Connection;

  // A new closed connection with one reference in `*out`. E_OUTOFMEMORY
  // (null `*out`) when the ODBC environment or connection handle cannot
  // be allocated: the Connection cannot be created.
  static HRESULT Create(Connection** out);

  HRESULT Open(BSTR connectionString, BSTR user, BSTR password, int32_t options) override;
  HRESULT Execute(BSTR commandText, VARIANT* recordsAffected, int32_t options, Recordset** rows) override;
  HRESULT get_Errors(Errors** errors) override;
  HRESULT Close() override;

  // Replaces the Errors list (the recordsets report through it).
  void SetErrors(std::vector<OdbcDiagnostic> errors) { errors_ = std::move(errors); }
  // Whether the open connection's driver hands BLOB values as the text
  // X'<hexadecimal digits>' (OdbcField.h): SQLite's does.
  bool HandsBlobsAsHexText() const { return hexBlobs_; }

 protected:
  OdbcConnection() = default;
  ~OdbcConnection();
  void* Face(REFIID iid) { return iid == IID_Connection ? static_cast<Connection*>(this) : nullptr; }

 private:
  // Allocates the environment and connection handles.
  bool Allocate();

  SQLHENV environment_ = SQL_NULL_HENV;
  SQLHDBC connection_ = SQL_NULL_HDBC;
  bool open_ = false;
  bool hexBlobs_ = false;
  std::vector<OdbcDiagnostic> errors_;
};

}  // namespace Toveld
