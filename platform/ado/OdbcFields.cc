/*
 * Builds one OdbcField per result column and passes each fetched row to them. Describe has to run
 * before Read and only once, as it appends to columns_; Read relies on entry i being the
 * statement's column i + 1. The list and its fields count their references on the owner, so
 * holding any of them keeps the recordset alive.
 */
#include "platform/ado/OdbcFields.h"

#include <sqlext.h>

#include <algorithm>
#include <string>

#include "runtime/Utf8.h"

namespace Toveld {
namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Compares lengths first, then units with only A to Z folded: "ID" equals "id", while letters
// outside ASCII must match exactly. A null name counts as empty.
bool SameName(const WString& a, BSTR b) {
  if (a.size() != SysStringLen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool Succeeded(SQLRETURN result) { return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO; }

}  // namespace

bool OdbcFields::Describe(SQLHSTMT statement, bool hexBlobs) {
  // Stays 0 for a statement without a result; the list is then empty, and OdbcRecordset::Fetch
  // takes that as having no rows.
  SQLSMALLINT count = 0;
  if (!Succeeded(SQLNumResultCols(statement, &count))) return false;
  for (SQLUSMALLINT column = 1; column <= count; ++column) {
    std::string name(256, '\0');
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    if (!Succeeded(SQLDescribeCol(statement, column, reinterpret_cast<SQLCHAR*>(name.data()),
                                  static_cast<SQLSMALLINT>(name.size()), &nameLength, &sqlType, &size, &digits,
                                  &nullable))) {
      return false;
    }
    // The driver reports the full length even when it cut the name to the buffer, so a name of 300
    // bytes ends up with 255, without the terminating 0.
    name.resize(std::min(static_cast<size_t>(nameLength), name.size() - 1));
    // Asked for SQL_TINYINT only, the one type whose ADO type depends on the sign.
    SQLLEN isUnsigned = SQL_FALSE;
    if (sqlType == SQL_TINYINT &&
        !Succeeded(SQLColAttribute(statement, column, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned))) {
      return false;
    }
    // A column whose nullability the driver does not know counts as nullable.
    columns_.push_back(std::make_unique<OdbcField>(owner_, UTF8ToWide(name), sqlType, isUnsigned == SQL_TRUE, size,
                                                   nullable != SQL_NO_NULLS, hexBlobs));
  }
  return true;
}

bool OdbcFields::Read(SQLHSTMT statement) {
  // Goes left to right, since ODBC drivers need not support SQLGetData in any other column order.
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!columns_[i]->Read(statement, static_cast<SQLUSMALLINT>(i + 1))) return false;
  }
  return true;
}

void OdbcFields::Clear() {
  for (const auto& column : columns_) column->Clear();
}

HRESULT OdbcFields::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_Fields) {
    AddRef();
    *object = static_cast<Fields*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT OdbcFields::get_Count(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int32_t>(columns_.size());
  return S_OK;
}

HRESULT OdbcFields::get_Item(const VARIANT& index, Field** field) {
  if (field == nullptr) return E_POINTER;
  *field = nullptr;
  OdbcField* found = nullptr;
  if (index.vt == VT_I4 || index.vt == VT_I2) {
    const int32_t position = index.vt == VT_I4 ? index.lVal : index.iVal;
    if (position >= 0 && static_cast<size_t>(position) < columns_.size()) found = columns_[position].get();
  } else if (index.vt == VT_BSTR) {
    for (const auto& column : columns_) {
      // The first match wins, so a later column of the same name can be reached only by its
      // number.
      if (SameName(column->name(), index.bstrVal)) found = column.get();
      if (found != nullptr) break;
    }
  }
  if (found == nullptr) return adErrItemNotFound;
  // The reference handed to the caller, which has to release it.
  found->AddRef();
  *field = found;
  return S_OK;
}

HRESULT OdbcFields::Append(BSTR, DataTypeEnum, int32_t, FieldAttributeEnum, const VARIANT&) { return adErrObjectOpen; }

}  // namespace Toveld
