// OdbcField: one column of an ODBC statement's result, as ADO's Field, at
// its recordset's current record.
//
// The column's SQL type gives its ADO type: SQL_CHAR adChar, SQL_VARCHAR
// adVarChar, SQL_WCHAR adWChar, SQL_WVARCHAR adVarWChar, SQL_LONGVARCHAR
// and SQL_WLONGVARCHAR adLongVarWChar (every character column is fetched
// as UTF-16, so a long one is long wide text, SQLite's TEXT among them),
// SQL_TINYINT adTinyInt (adUnsignedTinyInt when unsigned), SQL_SMALLINT
// adSmallInt, SQL_INTEGER adInteger, SQL_BIGINT adBigInt, SQL_REAL
// adSingle, SQL_FLOAT and SQL_DOUBLE adDouble, SQL_BIT adBoolean,
// SQL_DECIMAL adDecimal, SQL_NUMERIC adNumeric, SQL_TYPE_DATE adDBDate,
// SQL_TYPE_TIME adDBTime, SQL_TYPE_TIMESTAMP adDBTimeStamp, SQL_GUID
// adGUID, the binary types adBinary, adVarBinary and adLongVarBinary; any
// other type adVariant.
//
// Values (read whole when the recordset reaches a record): a database NULL
// is VT_NULL; adTinyInt, adSmallInt VT_I2; adUnsignedTinyInt VT_UI1;
// adInteger VT_I4; adSingle, adDouble VT_R8; adBoolean VT_BOOL; adDBDate,
// adDBTimeStamp VT_DATE (an OLE Automation date); every other type VT_BSTR,
// the text the driver gives for it as SQL_C_WCHAR (UTF-16), which holds
// big integers and decimals without loss. Numbers are read as that text
// too, which must be a number of the column's type (an integer, or a
// floating-point number) and nothing else but blanks around it.
//
// A value that is not of its column's type reads as NULL, and Status says
// which it is: adFieldCantConvertValue for a number that is none (a
// driver would give 'notanumber' as 0 and '12abc' as 12) or a value the
// driver refuses to convert, adFieldDataOverflow for one out of the type's
// range (9000000000 in an integer, a date outside the years OLE Automation
// covers). With `hexBlobs`, for the SQLite driver, which hands a BLOB
// value in any column as the text X'<hexadecimal digits>', such a text in a
// character column is a BLOB, adFieldCantConvertValue. A date the driver
// cannot read at all it gives as NULL, adFieldIsNull.
//
// ActualSize is the value's size in bytes (0 for NULL). GetChunk reads a
// text in pieces of at most `length` units from where the previous piece
// of the same record ended, and VT_NULL once all is read; it refuses
// other values with DISP_E_TYPEMISMATCH. At EOF the value calls fail with
// adErrNoCurrentRecord. A field cannot be written (E_NOTIMPL).
//
// A text costs its length to read, however long it is.
//
// Thread-safety: as the recordset's, whose reference count it shares.
#pragma once

#include <sql.h>

#include <cstdint>
#include <string>

#include "platform/ado/AdoField.h"
#include "runtime/Text.h"

namespace Toveld {

class OdbcField final : public Field {
 public:
  // A column `name` of `sqlType`; `owner` is the recordset, which counts
  // the field's references and outlives it. `hexBlobs`: see the header.
  OdbcField(IUnknown& owner, WString name, SQLSMALLINT sqlType, bool isUnsigned, SQLULEN columnSize, bool nullable,
            bool hexBlobs);
  ~OdbcField();
  OdbcField(const OdbcField&) = delete;
  OdbcField& operator=(const OdbcField&) = delete;

  // The ADO type of a column of `sqlType`.
  static DataTypeEnum AdoType(SQLSMALLINT sqlType, bool isUnsigned);

  const WString& name() const { return name_; }
  // Reads the column (number `column`, from 1) of the statement's current
  // row. False when the driver fails; the value is then NULL.
  bool Read(SQLHSTMT statement, SQLUSMALLINT column);
  // No current record: the value calls fail.
  void Clear();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override { return owner_.AddRef(); }
  uint32_t Release() override { return owner_.Release(); }
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Type(DataTypeEnum* type) override;
  HRESULT get_DefinedSize(int32_t* size) override;
  HRESULT get_Attributes(int32_t* attributes) override;
  HRESULT get_ActualSize(int32_t* size) override;
  HRESULT get_Value(VARIANT* value) override;
  HRESULT put_Value(const VARIANT& value) override;
  HRESULT GetChunk(int32_t length, VARIANT* value) override;
  HRESULT get_Status(int32_t* status) override;

 private:
  // Reads the column's whole text into `text` (empty, adFieldIsNull, for a
  // NULL); false when the driver fails.
  bool ReadText(SQLHSTMT statement, SQLUSMALLINT column, std::u16string& text);
  // The value is the number `text` gives in the column's type; its status.
  FieldStatusEnum TakeNumber(const std::u16string& text);
  // The value is `text`; false when memory runs out.
  bool TakeText(const std::u16string& text);

  IUnknown& owner_;
  const WString name_;
  const DataTypeEnum type_;
  const int32_t definedSize_;
  const int32_t attributes_;
  const bool hexBlobs_;
  VARIANT value_;
  FieldStatusEnum status_ = adFieldIsNull;
  bool current_ = false;
  // Where GetChunk goes on in the current record.
  uint32_t chunkOffset_ = 0;
};

}  // namespace Toveld
