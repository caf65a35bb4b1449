// The ODBC provider of the ADO objects, against SQLite files through the
// SQLite ODBC driver: column types, values, chunks, moving and the errors
// the driver reports.
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>
#include <vector>

#include "platform/ado/OdbcConnection.h"
#include "platform/ado/OdbcField.h"
#include "platform/automation/ScopedVariant.h"
#include "platform/automation/VariantTime.h"
#include "platform/com/ComPtr.h"
#include "runtime/Utf8.h"
#include "tests/support/BstrArg.h"
#include "tests/support/BstrText.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::BstrArg;
using Testing::BstrText;
using Testing::ItemIndex;

// Gives each test its own unopened connection and temporary folder. A test opens a database file
// in that folder, runs SQL with Execute, and reads the current row of the resulting recordset
// through FieldAt.
class OdbcConnectionTest : public ::testing::Test {
 protected:
  // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
  OdbcConnectionTest() { EXPECT_EQ(OdbcConnection::Create(connection.Out()), S_OK); }

  // Names the driver itself, so the tests need no configured data source.
  WString ConnectionString(const std::string& path) const {
    return u"Driver=" + UTF8ToWide(SQLITE_ODBC_DRIVER) + u";Database=" + UTF8ToWide(path) + u";";
  }
  // The user and password stay null, as the connection string holds all that SQLite needs.
  HRESULT Open(const std::string& path) {
    const BstrArg text(ConnectionString(path));
    return connection->Open(text, nullptr, nullptr, adOptionUnspecified);
  }
  // `rows` is replaced on each call: a failed statement leaves it empty, and one that yields no
  // rows still gives a recordset, already at its end.
  HRESULT Execute(const WString& sql, ComPtr<Recordset>& rows) {
    const BstrArg text(sql);
    return connection->Execute(text, nullptr, adCmdText, rows.Out());
  }
  // Takes an index from 0. The value read through the field is that of the row `rows` stands on at
  // the time.
  ComPtr<Field> FieldAt(Recordset& rows, int32_t i) {
    ComPtr<Fields> fields;
    EXPECT_EQ(rows.get_Fields(fields.Out()), S_OK);
    ComPtr<Field> field;
    EXPECT_EQ(fields->get_Item(ItemIndex(i), field.Out()), S_OK);
    return field;
  }
  // (Number, Description) of every entry of the connection's Errors.
  std::vector<std::pair<int32_t, std::string>> ErrorList() {
    std::vector<std::pair<int32_t, std::string>> list;
    ComPtr<Errors> errors;
    int32_t count = 0;
    EXPECT_EQ(connection->get_Errors(errors.Out()), S_OK);
    EXPECT_EQ(errors->get_Count(&count), S_OK);
    for (int32_t i = 0; i < count; ++i) {
      ComPtr<Error> error;
      EXPECT_EQ(errors->get_Item(ItemIndex(i), error.Out()), S_OK);
      int32_t number = 0;
      BSTR description = nullptr;
      error->get_Number(&number);
      error->get_Description(&description);
      // Converted to UTF-8 so that the expected texts can be plain narrow literals.
      list.emplace_back(number, ToUtf8String(BstrText(description)));
      SysFreeString(description);
    }
    return list;
  }

  TempFolder folder;
  ComPtr<Connection> connection;
};

// Needs no connection, since AdoType is a static mapping. The less obvious pairs are
// SQL_LONGVARCHAR, which maps to a wide type although SQL_CHAR and SQL_VARCHAR stay narrow, and
// SQL_FLOAT, which is a double while SQL_REAL is a single. The unsigned flag is tried with
// SQL_TINYINT alone.
TEST(OdbcFieldTypes, SqlTypesMapToTheirAdoTypes) {
  const struct {
    SQLSMALLINT sql;
    bool isUnsigned;
    DataTypeEnum ado;
  } cases[] = {
      {SQL_CHAR, false, adChar},          {SQL_VARCHAR, false, adVarChar},
      {SQL_LONGVARCHAR, false, adLongVarWChar}, {SQL_WCHAR, false, adWChar},
      {SQL_WVARCHAR, false, adVarWChar},  {SQL_WLONGVARCHAR, false, adLongVarWChar},
      {SQL_TINYINT, false, adTinyInt},    {SQL_TINYINT, true, adUnsignedTinyInt},
      {SQL_SMALLINT, false, adSmallInt},  {SQL_INTEGER, false, adInteger},
      {SQL_BIGINT, false, adBigInt},      {SQL_REAL, false, adSingle},
      {SQL_FLOAT, false, adDouble},       {SQL_DOUBLE, false, adDouble},
      {SQL_BIT, false, adBoolean},        {SQL_DECIMAL, false, adDecimal},
      {SQL_NUMERIC, false, adNumeric},    {SQL_TYPE_DATE, false, adDBDate},
      {SQL_TYPE_TIMESTAMP, false, adDBTimeStamp}, {SQL_LONGVARBINARY, false, adLongVarBinary},
  };
  for (const auto& c : cases) {
    // The SQL type is printed on failure, to tell which entry of the table is wrong.
    EXPECT_EQ(OdbcField::AdoType(c.sql, c.isUnsigned), c.ado) << c.sql;
  }
}

TEST_F(OdbcConnectionTest, RowsReadForwardWithTheirTypesAndValues) {
  ASSERT_EQ(Open(folder.Child("values.db")), S_OK);
  ComPtr<Recordset> rows;
  ASSERT_EQ(Execute(u"create table t(n integer, s varchar(40), d timestamp, x double, b bigint, l text)", rows), S_OK);
  // Longer than the driver's first piece, with a character of two units
  // across its end.
  const WString longText = WString(2047, u'w') + u"\U0001F600" + WString(7000, u'x');
  // The long text has 2047 + 2 + 7000 = 9049 UTF-16 units, because the character in the middle
  // takes a surrogate pair. The short text mixes accented letters with such a pair to check the
  // conversion of both.
  ASSERT_EQ(Execute(u"insert into t values(42, 'Gr\u00FC\u00DFe \U0001F600', '2021-03-04 05:06:07', 2.5, "
                    u"9000000000, '" + longText + u"')", rows), S_OK);
  ASSERT_EQ(Execute(u"insert into t values(NULL, NULL, NULL, NULL, NULL, NULL)", rows), S_OK);
  ASSERT_EQ(Execute(u"select n, s, d, x, b, l from t", rows), S_OK);

  // In the order of the select list; the declared column types decide these, before any value is
  // looked at.
  const DataTypeEnum types[] = {adInteger, adVarChar, adDBTimeStamp, adDouble, adBigInt, adLongVarWChar};
  for (int32_t i = 0; i < 6; ++i) {
    DataTypeEnum type = adEmpty;
    EXPECT_EQ(FieldAt(*rows, i)->get_Type(&type), S_OK);
    EXPECT_EQ(type, types[i]) << i;
  }
  ScopedVariant value;
  ASSERT_EQ(FieldAt(*rows, 0)->get_Value(value.get()), S_OK);
  EXPECT_EQ(value->vt, VT_I4);
  EXPECT_EQ(value->lVal, 42);
  ASSERT_EQ(FieldAt(*rows, 1)->get_Value(value.get()), S_OK);
  ASSERT_EQ(value->vt, VT_BSTR);
  EXPECT_EQ(BstrText(value->bstrVal), u"Gr\u00FC\u00DFe \U0001F600");
  ASSERT_EQ(FieldAt(*rows, 2)->get_Value(value.get()), S_OK);
  ASSERT_EQ(value->vt, VT_DATE);
  SYSTEMTIME time = {};
  // Checked as separate date and time parts, which avoids comparing the floating-point day count
  // of a VT_DATE.
  ASSERT_TRUE(VariantTimeToSystemTime(value->date, &time));
  EXPECT_EQ(std::vector<int>({time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond}),
            std::vector<int>({2021, 3, 4, 5, 6, 7}));
  ASSERT_EQ(FieldAt(*rows, 3)->get_Value(value.get()), S_OK);
  EXPECT_EQ(value->vt, VT_R8);
  EXPECT_EQ(value->dblVal, 2.5);
  ASSERT_EQ(FieldAt(*rows, 4)->get_Value(value.get()), S_OK);
  // A bigint comes as decimal text, not as a number: 9000000000 does not fit the 32 bits of a
  // VT_I4.
  ASSERT_EQ(value->vt, VT_BSTR);
  EXPECT_EQ(BstrText(value->bstrVal), u"9000000000");

  // A text longer than one read of the driver comes whole, and in chunks.
  ComPtr<Field> text = FieldAt(*rows, 5);
  int32_t size = 0;
  ASSERT_EQ(text->get_ActualSize(&size), S_OK);
  // ActualSize is in bytes, so 9049 units give 18098.
  EXPECT_EQ(size, static_cast<int32_t>(longText.size() * 2));
  WString chunks;
  // GetChunk returns NULL once the text is used up, which ends the loop. At no more than 3000
  // units a call, 9049 units need at least four chunks. Joined, they must equal the text, so a
  // pair split or lost between two driver reads would show.
  for (;;) {
    ScopedVariant chunk;
    ASSERT_EQ(text->GetChunk(3000, chunk.get()), S_OK);
    if (chunk->vt == VT_NULL) break;
    EXPECT_LE(SysStringLen(chunk->bstrVal), 3000u);
    chunks += BstrText(chunk->bstrVal);
  }
  EXPECT_EQ(chunks, longText);

  // Starts as true so that the false expected after the move must have been written by get_EOF.
  VARIANT_BOOL atEnd = VARIANT_TRUE;
  ASSERT_EQ(rows->MoveNext(), S_OK);
  ASSERT_EQ(rows->get_EOF(&atEnd), S_OK);
  EXPECT_EQ(atEnd, VARIANT_FALSE);
  // Every column type must give VT_NULL and a size of 0 for a NULL, including the ones that are
  // converted.
  for (int32_t i = 0; i < 6; ++i) {
    ASSERT_EQ(FieldAt(*rows, i)->get_Value(value.get()), S_OK);
    EXPECT_EQ(value->vt, VT_NULL) << i;
    EXPECT_EQ(FieldAt(*rows, i)->get_ActualSize(&size), S_OK);
    EXPECT_EQ(size, 0);
  }
  ASSERT_EQ(rows->MoveNext(), S_OK);
  ASSERT_EQ(rows->get_EOF(&atEnd), S_OK);
  EXPECT_EQ(atEnd, VARIANT_TRUE);
  // Past the last row, reading a value and moving on both fail with the same error.
  EXPECT_EQ(FieldAt(*rows, 0)->get_Value(value.get()), adErrNoCurrentRecord);
  EXPECT_EQ(rows->MoveNext(), adErrNoCurrentRecord);
}

// A value that is not of its column's type reads as NULL, and its status
// tells it from a NULL: numbers the driver would give as 0 or as the
// number they begin with, numbers out of range, and BLOB values in text
// columns, which the SQLite driver hands over as hexadecimal text.
TEST_F(OdbcConnectionTest, ValuesNotOfTheirColumnsTypeReadAsNullWithTheirStatus) {
  ASSERT_EQ(Open(folder.Child("loose.db")), S_OK);
  ComPtr<Recordset> rows;
  // SQLite lets a column hold values of other types than the declared one, which is how the
  // mismatched row below gets in.
  ASSERT_EQ(Execute(u"create table typed(n integer, s smallint, k integer, a integer, b integer, x double, "
                    u"y double, d timestamp, tx text, bl blob, h text)", rows), S_OK);
  // 9000000000 is beyond a 32-bit integer and 70000 beyond a smallint's 32767, so both overflow.
  // '12abc' must not read as 12. The last text begins like a BLOB literal but is ordinary text, so
  // it must come through as a string. The 5 and the 2.5 are good values among the bad ones.
  ASSERT_EQ(Execute(u"insert into typed values(9000000000, 70000, 5, 'notanumber', '12abc', 'nan-text', 2.5, "
                    u"'not a date', x'626c6f62', x'00ff', 'X''4'' and more')", rows), S_OK);
  ASSERT_EQ(Execute(u"select * from typed", rows), S_OK);
  // One pair of value type and status for each column, in the order of the create statement.
  const std::vector<std::pair<VARTYPE, int32_t>> expected = {
      {VT_NULL, adFieldDataOverflow},     {VT_NULL, adFieldDataOverflow}, {VT_I4, adFieldOK},
      {VT_NULL, adFieldCantConvertValue}, {VT_NULL, adFieldCantConvertValue}, {VT_NULL, adFieldCantConvertValue},
      {VT_R8, adFieldOK},
      // The driver gives a date it cannot read as NULL.
      {VT_NULL, adFieldIsNull},
      {VT_NULL, adFieldCantConvertValue},
      // A BLOB column's value is its own type's: the column's type tells.
      {VT_BSTR, adFieldOK},
      {VT_BSTR, adFieldOK},
  };
  std::vector<std::pair<VARTYPE, int32_t>> read;
  for (int32_t i = 0; i < static_cast<int32_t>(expected.size()); ++i) {
    ScopedVariant value;
    int32_t status = -1;
    // Reading a value that does not convert still returns S_OK; the NULL and the status are the
    // only signs of it.
    ASSERT_EQ(FieldAt(*rows, i)->get_Value(value.get()), S_OK);
    ASSERT_EQ(FieldAt(*rows, i)->get_Status(&status), S_OK);
    read.emplace_back(value->vt, status);
  }
  // Compared as a whole, so one failure shows the results of all the columns.
  EXPECT_EQ(read, expected);
}

TEST_F(OdbcConnectionTest, FieldsAreFoundByNameWithoutRegardToCase) {
  ASSERT_EQ(Open(folder.Child("names.db")), S_OK);
  ComPtr<Recordset> rows;
  ASSERT_EQ(Execute(u"select 1 as __URL, 2 as other", rows), S_OK);
  ComPtr<Fields> fields;
  ASSERT_EQ(rows->get_Fields(fields.Out()), S_OK);
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"__url");
  ComPtr<Field> field;
  ASSERT_EQ(fields->get_Item(name, field.Out()), S_OK);
  BSTR found = nullptr;
  ASSERT_EQ(field->get_Name(&found), S_OK);
  // The field keeps the spelling of the query, not that of the lookup.
  EXPECT_EQ(BstrText(found), u"__URL");
  SysFreeString(found);
  VariantClear(&name);
  // The query has two columns, with the indexes 0 and 1.
  EXPECT_EQ(fields->get_Item(ItemIndex(2), field.Out()), adErrItemNotFound);
}

TEST_F(OdbcConnectionTest, FailuresLeaveTheDriversRecordsInErrors) {
  // SQLite creates a missing database file but not a missing folder, so this open has to fail.
  EXPECT_EQ(Open("/nonexistent-folder/x.db"), E_FAIL);
  // The HRESULT is a plain E_FAIL; the driver's own number and text are found only in Errors.
  EXPECT_EQ(ErrorList(), (std::vector<std::pair<int32_t, std::string>>{{14, "[SQLite]connect failed"}}));
  ComPtr<Recordset> rows;
  // A failed Open leaves the connection closed, and the same object can be opened again
  // afterwards.
  EXPECT_EQ(Execute(u"select 1", rows), adErrObjectClosed);

  ASSERT_EQ(Open(folder.Child("errors.db")), S_OK);
  // The record of the earlier failure is gone after a successful Open.
  EXPECT_TRUE(ErrorList().empty());
  EXPECT_EQ(Execute(u"select * from nosuch", rows), E_FAIL);
  // `rows` must be empty after the failed query, so a caller cannot go on reading an older result.
  EXPECT_FALSE(rows);
  EXPECT_EQ(ErrorList(),
            (std::vector<std::pair<int32_t, std::string>>{{1, "[SQLite]no such table: nosuch (1)"}}));
  // Refused even for the file that is already open. The connection stays usable, as the next
  // statement shows.
  EXPECT_EQ(Open(folder.Child("errors.db")), adErrObjectOpen);
  // A statement without rows gives a recordset at its end.
  ASSERT_EQ(Execute(u"create table t(a)", rows), S_OK);
  VARIANT_BOOL atEnd = VARIANT_FALSE;
  ASSERT_EQ(rows->get_EOF(&atEnd), S_OK);
  EXPECT_EQ(atEnd, VARIANT_TRUE);
}

}  // namespace
}  // namespace Toveld
