/*
 * Reads one result column into a VARIANT and serves it through ADO's Field calls. Read resets the
 * field, picks a path by the column's variant type and leaves value_ and status_ agreeing; numbers
 * and texts both pass through ReadText, then go to TakeNumber or TakeText. The getters for the
 * value work on that stored state without touching the statement, and current_ makes them fail
 * when there is no row. GetChunk also moves chunkOffset_, which Clear sets back to 0, so each Read
 * starts the pieces over.
 */
#include "platform/ado/OdbcField.h"

#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <string>
#include <utility>

#include "platform/automation/VariantTime.h"

namespace Toveld {
namespace {

// The length of the first piece a text is read in.
constexpr size_t kFirstPieceUnits = 2048;

// Decides both the path Read takes and the range TakeNumber checks. Types not listed, adBigInt and
// adDecimal among them, fall through to text.
VARTYPE ValueType(DataTypeEnum type) {
  switch (type) {
    case adTinyInt: case adSmallInt: return VT_I2;
    case adUnsignedTinyInt: return VT_UI1;
    case adInteger: return VT_I4;
    case adSingle: case adDouble: return VT_R8;
    case adBoolean: return VT_BOOL;
    case adDBDate: case adDBTimeStamp: return VT_DATE;
    default: return VT_BSTR;
  }
}

int32_t ValueSize(const VARIANT& value) {
  switch (value.vt) {
    // Doubled in 64 bits and then capped, as the units of a long text times 2 may not fit an
    // int32_t. The terminating 0 is not counted: "abc" gives 6.
    case VT_BSTR: return static_cast<int32_t>(std::min<uint64_t>(SysStringLen(value.bstrVal) * 2ull, INT32_MAX));
    case VT_I2: case VT_BOOL: return 2;
    case VT_UI1: return 1;
    case VT_I4: return 4;
    case VT_R8: case VT_DATE: return 8;
    default: return 0;
  }
}

bool IsText(DataTypeEnum type) {
  return type == adChar || type == adVarChar || type == adWChar || type == adVarWChar || type == adLongVarWChar;
}

// Capitals only: a text with lower-case digits is not taken for a BLOB.
bool IsHexDigit(char16_t unit) { return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'F'); }

// Whether `text` has the form X'<pairs of hexadecimal digits>' in which the
// SQLite driver hands over a BLOB value.
bool IsHexBlob(const std::u16string& text) {
  // The frame takes 3 units and each byte 2 digits, so a match has an odd length: X'0AFF' has 7,
  // the empty X'' has 3. The size test comes first because the tests after it index into the text.
  if (text.size() < 3 || text.size() % 2 == 0 || text[0] != u'X' || text[1] != u'\'' || text.back() != u'\'') {
    return false;
  }
  return std::all_of(text.begin() + 2, text.end() - 1, IsHexDigit);
}

bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

// Whether the statement's last failure is a data exception (SQLSTATE class
// 22: a value out of range or not of its column's type).
bool IsDataException(SQLHSTMT statement) {
  // Five characters and the terminating 0. No message buffer is passed, since the state alone
  // decides.
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  return Succeeded(SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, nullptr, 0, &length)) &&
         state[0] == '2' && state[1] == '2';
}

}  // namespace

OdbcField::OdbcField(IUnknown& owner, WString name, SQLSMALLINT sqlType, bool isUnsigned, SQLULEN columnSize,
                     bool nullable, bool hexBlobs)
    : owner_(owner),
      name_(std::move(name)),
      type_(AdoType(sqlType, isUnsigned)),
      definedSize_(static_cast<int32_t>(std::min<SQLULEN>(columnSize, INT32_MAX))),
      attributes_(nullable ? adFldIsNullable | adFldMayBeNull : 0),
      hexBlobs_(hexBlobs) {
  // Clear and the destructor call VariantClear on value_, which needs an initialised variant even
  // when no row was ever read.
  VariantInit(&value_);
}

OdbcField::~OdbcField() { VariantClear(&value_); }

DataTypeEnum OdbcField::AdoType(SQLSMALLINT sqlType, bool isUnsigned) {
  switch (sqlType) {
    case SQL_CHAR: return adChar;
    case SQL_VARCHAR: return adVarChar;
    // Every character column is fetched as UTF-16 (SQL_C_WCHAR): a long one
    // is long wide text, whatever the driver stores.
    case SQL_LONGVARCHAR: return adLongVarWChar;
    case SQL_WCHAR: return adWChar;
    case SQL_WVARCHAR: return adVarWChar;
    case SQL_WLONGVARCHAR: return adLongVarWChar;
    // An unsigned value may reach 255 and is kept as VT_UI1; a signed one goes into the wider
    // VT_I2.
    case SQL_TINYINT: return isUnsigned ? adUnsignedTinyInt : adTinyInt;
    case SQL_SMALLINT: return adSmallInt;
    case SQL_INTEGER: return adInteger;
    case SQL_BIGINT: return adBigInt;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT: case SQL_DOUBLE: return adDouble;
    case SQL_BIT: return adBoolean;
    case SQL_DECIMAL: return adDecimal;
    case SQL_NUMERIC: return adNumeric;
    case SQL_TYPE_DATE: return adDBDate;
    case SQL_TYPE_TIME: return adDBTime;
    case SQL_TYPE_TIMESTAMP: return adDBTimeStamp;
    case SQL_GUID: return adGUID;
    case SQL_BINARY: return adBinary;
    case SQL_VARBINARY: return adVarBinary;
    case SQL_LONGVARBINARY: return adLongVarBinary;
    default: return adVariant;
  }
}

bool OdbcField::Read(SQLHSTMT statement, SQLUSMALLINT column) {
  Clear();
  current_ = true;
  // NULL is set in advance, so the paths below can just break on a NULL or a value they refuse,
  // and value_ never keeps anything of the previous row.
  value_.vt = VT_NULL;
  status_ = adFieldIsNull;
  SQLLEN indicator = 0;
  bool read = false;
  switch (ValueType(type_)) {
    case VT_I2: case VT_UI1: case VT_I4: case VT_R8: {
      // Read as text and checked here: the driver may give a value that is
      // no number of the column's type as 0, as a number it begins with, or
      // cut to the type's range, without a word.
      std::u16string text;
      read = ReadText(statement, column, text);
      // ReadText has set adFieldOK by now; TakeNumber's result replaces it. When the text is
      // refused, value_ stays VT_NULL and the read still counts as done.
      if (read && status_ != adFieldIsNull) status_ = TakeNumber(text);
      break;
    }
    case VT_BOOL: {
      unsigned char bit = 0;
      read = Succeeded(SQLGetData(statement, column, SQL_C_BIT, &bit, 0, &indicator));
      // A failed call leaves with read false and is judged after the switch; a NULL leaves with
      // read true and the state set at the top.
      if (!read || indicator == SQL_NULL_DATA) break;
      value_.vt = VT_BOOL;
      value_.boolVal = bit != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      status_ = adFieldOK;
      break;
    }
    case VT_DATE: {
      SQL_TIMESTAMP_STRUCT stamp = {};
      read = Succeeded(SQLGetData(statement, column, SQL_C_TYPE_TIMESTAMP, &stamp, 0, &indicator));
      if (!read || indicator == SQL_NULL_DATA) break;
      // The day of the week is passed as 0 and the milliseconds too: the stamp's fraction of a
      // second is dropped.
      const SYSTEMTIME time = {static_cast<uint16_t>(stamp.year), stamp.month, 0, stamp.day, stamp.hour,
                               stamp.minute, stamp.second, 0};
      DATE date = 0;
      if (!SystemTimeToVariantTime(&time, &date)) {
        status_ = adFieldDataOverflow;
        break;
      }
      value_.vt = VT_DATE;
      value_.date = date;
      status_ = adFieldOK;
      break;
    }
    default: {
      std::u16string text;
      read = ReadText(statement, column, text);
      if (!read || status_ == adFieldIsNull) break;
      // Only character columns are tested, so a text of this form in a column of another type is
      // kept as text.
      if (IsText(type_) && hexBlobs_ && IsHexBlob(text)) {
        status_ = adFieldCantConvertValue;
        break;
      }
      // Running out of memory makes the read fail, unlike a value that cannot be converted, which
      // only changes the status.
      read = TakeText(text);
      break;
    }
  }
  // A value the driver cannot give in the column's type reads as NULL.
  if (!read && IsDataException(statement)) {
    VariantClear(&value_);
    value_.vt = VT_NULL;
    status_ = adFieldCantConvertValue;
    // The failure ends here, so one bad value does not stop the other columns of the row from
    // being read.
    return true;
  }
  // False here makes the whole row fail: OdbcFields::Read stops, and the recordset goes to EOF.
  return read;
}

// Repeated SQLGetData calls on one column each go on where the last one ended. The first piece
// lands in a buffer on the stack, so a short text takes one call; later pieces are written
// straight into `text`, which is grown before the call and trimmed after it.
bool OdbcField::ReadText(SQLHSTMT statement, SQLUSMALLINT column, std::u16string& text) {
  char16_t first[kFirstPieceUnits];
  char16_t* piece = first;
  // Units the piece holds, its terminating 0 not counted.
  size_t room = kFirstPieceUnits - 1;
  for (;;) {
    SQLLEN indicator = 0;
    // The length is given in bytes and includes the terminating 0 that the driver writes after
    // each piece.
    const SQLRETURN result = SQLGetData(statement, column, SQL_C_WCHAR, piece,
                                        static_cast<SQLLEN>((room + 1) * sizeof(char16_t)), &indicator);
    if (result == SQL_NO_DATA) break;
    if (!Succeeded(result)) return false;
    if (indicator == SQL_NULL_DATA) {
      // status_ is left at the adFieldIsNull that Read set, which is how Read tells a NULL from an
      // empty text.
      text.clear();
      return true;
    }
    // The units left before this piece, when the driver tells them.
    const std::optional<size_t> left =
        indicator == SQL_NO_TOTAL ? std::nullopt : std::optional<size_t>(static_cast<size_t>(indicator) / 2);
    // The indicator counts all that was left before this call, not what fitted, so it is capped by
    // the room. Without a total the piece is taken as full.
    const size_t units = left ? std::min(room, *left) : room;
    if (piece == first) {
      text.assign(first, units);
    } else {
      // Takes off the room added for this piece and puts back the units it really holds, which
      // also drops the terminating 0. For a text of 5000 units the first piece holds 2047; the
      // text is then grown to 5001, and this line gives 5001 - 2954 + 2953 = 5000.
      text.resize(text.size() - (room + 1) + units);
    }
    // SQL_SUCCESS marks the last piece; a piece that was cut short comes with
    // SQL_SUCCESS_WITH_INFO and goes round again.
    if (result == SQL_SUCCESS) break;
    // The next piece goes straight into the text, as long as the driver
    // says is left (twice the last when it cannot say): a driver that
    // converts the whole value again for every piece then does so twice,
    // not once per few thousand units, and the read costs the value's
    // length.
    room = left && *left > units ? *left - units : room * 2;
    const size_t start = text.size();
    // The extra unit takes the terminating 0. Resizing may move the text, so `piece` is set only
    // afterwards.
    text.resize(start + room + 1);
    piece = text.data() + start;
  }
  status_ = adFieldOK;
  return true;
}

// Copies the text to plain characters, strips blanks at both ends and lets std::from_chars parse
// the rest, which does not depend on the locale. value_ is written only on success.
FieldStatusEnum OdbcField::TakeNumber(const std::u16string& text) {
  std::string digits;
  for (const char16_t unit : text) {
    // Must come before the narrowing cast, which would keep only the low byte: U+0131 would turn
    // into 0x31, the digit 1.
    if (unit > 0x7F) return adFieldCantConvertValue;
    digits += static_cast<char>(unit);
  }
  const size_t first = digits.find_first_not_of(' ');
  const size_t last = digits.find_last_not_of(' ');
  // Empty or all blanks. Past this test both positions are valid, so the pointers below stay
  // inside `digits`.
  if (first == std::string::npos) return adFieldCantConvertValue;
  const char* begin = digits.data() + first;
  const char* end = digits.data() + last + 1;
  const VARTYPE vt = ValueType(type_);
  if (vt == VT_R8) {
    double number = 0;
    const std::from_chars_result parsed = std::from_chars(begin, end, number);
    // The whole text must be used up, and this is tested before the range: "1e400" is an overflow,
    // but "1e400x" is no number.
    if (parsed.ptr != end || parsed.ec == std::errc::invalid_argument) return adFieldCantConvertValue;
    if (parsed.ec == std::errc::result_out_of_range) return adFieldDataOverflow;
    value_.vt = VT_R8;
    value_.dblVal = number;
    return adFieldOK;
  }
  int64_t number = 0;
  // Parsed in 64 bits whatever the column's type, so that 9000000000 in an adInteger column parses
  // and is then found out of range below. "12.0" stops at the point and is refused.
  const std::from_chars_result parsed = std::from_chars(begin, end, number);
  if (parsed.ptr != end || parsed.ec == std::errc::invalid_argument) return adFieldCantConvertValue;
  if (parsed.ec == std::errc::result_out_of_range) return adFieldDataOverflow;
  if (vt == VT_I4 && number >= INT32_MIN && number <= INT32_MAX) {
    value_.vt = VT_I4;
    value_.lVal = static_cast<int32_t>(number);
  } else if (vt == VT_I2 && number >= INT16_MIN && number <= INT16_MAX) {
    value_.vt = VT_I2;
    value_.iVal = static_cast<int16_t>(number);
  } else if (vt == VT_UI1 && number >= 0 && number <= UINT8_MAX) {
    value_.vt = VT_UI1;
    value_.bVal = static_cast<uint8_t>(number);
  } else {
    // A whole number that does not fit the type, such as 40000 for VT_I2 or -1 for VT_UI1.
    return adFieldDataOverflow;
  }
  return adFieldOK;
}

bool OdbcField::TakeText(const std::u16string& text) {
  const BSTR value = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
  if (value == nullptr) return false;
  // value_ owns the string from here on, and VariantClear frees it. Nothing is released first,
  // because Read calls this with value_ still VT_NULL.
  value_.vt = VT_BSTR;
  value_.bstrVal = value;
  return true;
}

void OdbcField::Clear() {
  VariantClear(&value_);
  status_ = adFieldIsNull;
  current_ = false;
  chunkOffset_ = 0;
}

HRESULT OdbcField::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_Field) {
    // Counts on the recordset, so a caller that holds a field keeps the whole recordset alive.
    AddRef();
    *object = static_cast<Field*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT OdbcField::get_Name(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = SysAllocStringLen(name_.data(), static_cast<uint32_t>(name_.size()));
  return *name == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT OdbcField::get_Type(DataTypeEnum* type) {
  if (type == nullptr) return E_POINTER;
  *type = type_;
  return S_OK;
}

HRESULT OdbcField::get_DefinedSize(int32_t* size) {
  if (size == nullptr) return E_POINTER;
  *size = definedSize_;
  return S_OK;
}

HRESULT OdbcField::get_Attributes(int32_t* attributes) {
  if (attributes == nullptr) return E_POINTER;
  *attributes = attributes_;
  return S_OK;
}

HRESULT OdbcField::get_ActualSize(int32_t* size) {
  if (size == nullptr) return E_POINTER;
  if (!current_) return adErrNoCurrentRecord;
  *size = ValueSize(value_);
  return S_OK;
}

HRESULT OdbcField::get_Value(VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  if (!current_) return adErrNoCurrentRecord;
  // The caller gets a copy to clear; value_ stays for further calls on the same record.
  return VariantCopy(value, &value_);
}

HRESULT OdbcField::get_Status(int32_t* status) {
  if (status == nullptr) return E_POINTER;
  if (!current_) return adErrNoCurrentRecord;
  *status = status_;
  return S_OK;
}

HRESULT OdbcField::put_Value(const VARIANT&) { return E_NOTIMPL; }

HRESULT OdbcField::GetChunk(int32_t length, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  if (!current_) return adErrNoCurrentRecord;
  if (length < 0) return adErrInvalidArgument;
  if (value_.vt == VT_NULL) {
    VariantClear(value);
    value->vt = VT_NULL;
    return S_OK;
  }
  if (value_.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  const uint32_t size = SysStringLen(value_.bstrVal);
  // `value` must come in initialised, because whatever it holds is released before it is filled.
  VariantClear(value);
  // Also true at the first call for an empty text, which therefore gives VT_NULL and not an empty
  // piece.
  if (chunkOffset_ >= size) {
    value->vt = VT_NULL;
    return S_OK;
  }
  // With 5 units and a length of 2 the calls give 2, 2 and 1 units, then VT_NULL. A length of 0
  // gives an empty piece and does not move on.
  const uint32_t units = std::min<uint32_t>(static_cast<uint32_t>(length), size - chunkOffset_);
  const BSTR piece = SysAllocStringLen(value_.bstrVal + chunkOffset_, units);
  if (piece == nullptr) return E_OUTOFMEMORY;
  // Moved only once the piece is allocated, so a call that ran out of memory can be repeated
  // without losing text.
  chunkOffset_ += units;
  value->vt = VT_BSTR;
  value->bstrVal = piece;
  return S_OK;
}

}  // namespace Toveld
