/*
 * Drives an in-memory recordset through its COM-style interface: columns are appended while it is
 * closed, Open fixes them, AddNew starts a row, and fields then read and write whichever row is
 * current. The fixture's Build and AddRow run these steps and hand back the first failing HRESULT,
 * so a test can assert on one result. The fields collection is fetched once, before Open, and
 * serves for the rest of the test. Injected failures are set through static calls and so do not
 * belong to one recordset; they are cleared after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ado/MemoryRecordset.h"
#include "platform/com/ComPtr.h"

namespace Toveld {
namespace {

// VariantInit leaves the type VT_EMPTY. Calls get this as an omitted argument, and AddRow reads it
// as a column to leave unset.
VARIANT Missing() {
  VARIANT v;
  VariantInit(&v);
  return v;
}

// Indexes count from 0. The same VT_I2 also serves as a small integer value, such as the -3 put in
// a status column.
VARIANT Index(int16_t i) {
  VARIANT v = Missing();
  v.vt = VT_I2;
  v.iVal = i;
  return v;
}

// definedSize is the limit in characters for text; -1 goes with the numeric types and with text
// that has no limit.
struct Column {
  const char16_t* name;
  DataTypeEnum type;
  int32_t definedSize;
};

class MemoryRecordsetTest : public ::testing::Test {
 protected:
  // googletest runs this even after a failed ASSERT, so a failure injected by a test that stopped
  // early cannot reach the next test.
  void TearDown() override { MemoryRecordset::ClearFailures(); }

  // A new open recordset with `columns`, as the server builds them.
  HRESULT Build(std::initializer_list<Column> columns) {
    // The columns must be in place before Open, because a later Append is refused with
    // adErrObjectOpen.
    HRESULT result = MemoryRecordset::Create(recordset_.Out());
    if (FAILED(result)) return result;
    if (FAILED(result = recordset_->put_CursorLocation(adUseClient))) return result;
    if (FAILED(result = recordset_->put_CursorType(adOpenStatic))) return result;
    if (FAILED(result = recordset_->get_Fields(fields_.Out()))) return result;
    for (const Column& column : columns) {
      // Append takes a BSTR, so the literal is copied into one. It is freed before the result is
      // checked, so that the early return leaks nothing.
      BSTR name = SysAllocString(column.name);
      result = fields_->Append(name, column.type, column.definedSize,
                               static_cast<FieldAttributeEnum>(adFldIsNullable | adFldMayBeNull), Missing());
      SysFreeString(name);
      if (FAILED(result)) return result;
    }
    return recordset_->Open(Missing(), Missing(), adOpenStatic, adLockUnspecified, -1);
  }

  // AddNew, then each value put by its index; VT_EMPTY values are skipped.
  HRESULT AddRow(std::initializer_list<VARIANT> values) {
    // No Update follows the values. The row is left pending, and the next AddNew or a move has to
    // keep it.
    HRESULT result = recordset_->AddNew(Missing(), Missing());
    int16_t i = 0;
    for (const VARIANT& value : values) {
      // Catches a failed AddNew as well as a failed put of the value before, so the first failure
      // is what the caller gets.
      if (FAILED(result)) break;
      if (value.vt != VT_EMPTY) {
        ComPtr<Field> field;
        result = fields_->get_Item(Index(i), field.Out());
        if (SUCCEEDED(result)) result = field->put_Value(value);
      }
      // Counts skipped values too, so that later ones keep their column: {last, Missing()} writes
      // column 0 and leaves column 1 unset.
      ++i;
    }
    return result;
  }

  // Reads from the current row. EXPECT is used because ASSERT cannot return from a function with a
  // result. The caller must VariantClear a text value.
  VARIANT ValueOf(int16_t column) {
    ComPtr<Field> field;
    EXPECT_EQ(fields_->get_Item(Index(column), field.Out()), S_OK);
    VARIANT value = Missing();
    EXPECT_EQ(field->get_Value(&value), S_OK);
    return value;
  }

  ComPtr<Recordset> recordset_;
  ComPtr<Fields> fields_;
};

// The caller owns the allocated string and releases it with VariantClear.
VARIANT Text(const char16_t* text) {
  VARIANT v = Missing();
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

TEST_F(MemoryRecordsetTest, AppendKeepsNamesTypesSizesAndAttributes) {
  ASSERT_EQ(Build({{u"Name", adBSTR, 12}, {u"ID", adInteger, -1}, {u"Score", adDouble, -1}}), S_OK);
  int32_t count = 0;
  ASSERT_EQ(fields_->get_Count(&count), S_OK);
  ASSERT_EQ(count, 3);
  const Column expected[] = {{u"Name", adBSTR, 12}, {u"ID", adInteger, -1}, {u"Score", adDouble, -1}};
  for (int16_t i = 0; i < 3; ++i) {
    ComPtr<Field> field;
    ASSERT_EQ(fields_->get_Item(Index(i), field.Out()), S_OK);
    BSTR name = nullptr;
    DataTypeEnum type;
    int32_t size, attributes;
    ASSERT_EQ(field->get_Name(&name), S_OK);
    ASSERT_EQ(field->get_Type(&type), S_OK);
    ASSERT_EQ(field->get_DefinedSize(&size), S_OK);
    ASSERT_EQ(field->get_Attributes(&attributes), S_OK);
    EXPECT_EQ(std::u16string(name), expected[i].name);
    EXPECT_EQ(type, expected[i].type);
    EXPECT_EQ(size, expected[i].definedSize);
    // adFldIsNullable (0x20) and adFldMayBeNull (0x40), the two flags Build passes.
    EXPECT_EQ(attributes, 0x60);
    SysFreeString(name);
  }
  // The column was appended as "ID", so this lookup succeeds only if case is ignored.
  VARIANT byName = Text(u"id");
  ComPtr<Field> id;
  EXPECT_EQ(fields_->get_Item(byName, id.Out()), S_OK);
  VariantClear(&byName);
  ComPtr<Field> none;
  // Three columns have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(fields_->get_Item(Index(3), none.Out()), adErrItemNotFound);
  // Columns are fixed once the recordset is open.
  BSTR name = SysAllocString(u"Late");
  EXPECT_EQ(fields_->Append(name, adBSTR, 1, adFldIsNullable, Missing()), adErrObjectOpen);
  SysFreeString(name);
}

TEST_F(MemoryRecordsetTest, OpensWithNoSourceAndNoRow) {
  ASSERT_EQ(Build({{u"Name", adBSTR, 1}}), S_OK);
  VARIANT_BOOL atEnd = VARIANT_FALSE;
  ASSERT_EQ(recordset_->get_EOF(&atEnd), S_OK);
  EXPECT_EQ(atEnd, VARIANT_TRUE);
  // Starts at a value other than the expected 0, so the check fails if the call writes nothing.
  int32_t rows = -1;
  ASSERT_EQ(recordset_->get_RecordCount(&rows), S_OK);
  EXPECT_EQ(rows, 0);
  ComPtr<Field> field;
  ASSERT_EQ(fields_->get_Item(Index(0), field.Out()), S_OK);
  VARIANT value = Missing();
  // The field itself can be had without a row; only reading its value needs one.
  EXPECT_EQ(field->get_Value(&value), adErrNoCurrentRecord);
  EXPECT_EQ(recordset_->Open(Missing(), Missing(), adOpenStatic, adLockUnspecified, -1), adErrObjectOpen);
}

TEST_F(MemoryRecordsetTest, RowsAddedWithoutUpdateAreAllReadBackTheLastIncluded) {
  ASSERT_EQ(Build({{u"Name", adBSTR, 8}, {u"Status", adInteger, -1}}), S_OK);
  VARIANT status = Index(-3);  // a VT_I2 into an adInteger column
  VARIANT first = Text(u"first");
  VARIANT last = Text(u"last");
  ASSERT_EQ(AddRow({first, status}), S_OK);
  ASSERT_EQ(AddRow({last, Missing()}), S_OK);  // the status left unset
  // The strings are freed before the rows are read back, so the checks below need the recordset to
  // hold its own copies.
  VariantClear(&first);
  VariantClear(&last);

  // The second row has had no AddNew after it, so this move is what must keep it.
  ASSERT_EQ(recordset_->MoveFirst(), S_OK);
  VARIANT name = ValueOf(0);
  VARIANT number = ValueOf(1);
  EXPECT_EQ(std::u16string(name.bstrVal), u"first");
  EXPECT_EQ(number.vt, VT_I4);
  EXPECT_EQ(number.lVal, -3);
  VariantClear(&name);
  ASSERT_EQ(recordset_->MoveNext(), S_OK);
  name = ValueOf(0);
  EXPECT_EQ(std::u16string(name.bstrVal), u"last");
  EXPECT_EQ(ValueOf(1).vt, VT_NULL);
  VariantClear(&name);
  // Moving off the last row succeeds and sets EOF; only a move made at EOF fails.
  ASSERT_EQ(recordset_->MoveNext(), S_OK);
  VARIANT_BOOL atEnd = VARIANT_FALSE;
  ASSERT_EQ(recordset_->get_EOF(&atEnd), S_OK);
  EXPECT_EQ(atEnd, VARIANT_TRUE);
  EXPECT_EQ(recordset_->MoveNext(), adErrNoCurrentRecord);
  int32_t rows = 0;
  ASSERT_EQ(recordset_->get_RecordCount(&rows), S_OK);
  EXPECT_EQ(rows, 2);
}

TEST_F(MemoryRecordsetTest, RefusesTextLongerThanTheDefinedSizeAndValuesThatDoNotConvert) {
  ASSERT_EQ(Build({{u"Tag", adVarWChar, 256}, {u"Count", adInteger, -1}, {u"Any", adBSTR, -1}}), S_OK);
  ASSERT_EQ(recordset_->AddNew(Missing(), Missing()), S_OK);
  ComPtr<Field> tag, count, any;
  ASSERT_EQ(fields_->get_Item(Index(0), tag.Out()), S_OK);
  ASSERT_EQ(fields_->get_Item(Index(1), count.Out()), S_OK);
  ASSERT_EQ(fields_->get_Item(Index(2), any.Out()), S_OK);
  VARIANT text = Missing();
  text.vt = VT_BSTR;
  // A null source gives 257 characters of unset content, which the fill then sets. That is one
  // more than the Tag column holds.
  text.bstrVal = SysAllocStringLen(nullptr, 257);
  std::fill(text.bstrVal, text.bstrVal + 257, u'a');
  EXPECT_EQ(tag->put_Value(text), adErrDataOverflow);
  // A refused value leaves the column as it was, here still unset.
  EXPECT_EQ(ValueOf(0).vt, VT_NULL);
  EXPECT_EQ(any->put_Value(text), S_OK);  // -1: no limit
  VARIANT fits = Missing();
  fits.vt = VT_BSTR;
  fits.bstrVal = SysAllocStringLen(text.bstrVal, 256);
  EXPECT_EQ(tag->put_Value(fits), S_OK);
  int32_t size = 0;
  ASSERT_EQ(tag->get_ActualSize(&size), S_OK);
  // ActualSize counts bytes: 256 characters of 2 bytes each.
  EXPECT_EQ(size, 512);
  VARIANT chunk = Missing();
  // Each GetChunk goes on where the last one ended: 200 characters, then the remaining 56, then
  // NULL to mark the end.
  ASSERT_EQ(tag->GetChunk(200, &chunk), S_OK);
  EXPECT_EQ(SysStringLen(chunk.bstrVal), 200u);
  ASSERT_EQ(tag->GetChunk(200, &chunk), S_OK);
  EXPECT_EQ(SysStringLen(chunk.bstrVal), 56u);
  ASSERT_EQ(tag->GetChunk(200, &chunk), S_OK);
  EXPECT_EQ(chunk.vt, VT_NULL);
  VariantClear(&fits);
  VariantClear(&text);

  VARIANT word = Text(u"x");
  EXPECT_EQ(count->put_Value(word), DISP_E_TYPEMISMATCH);
  VariantClear(&word);
}

TEST_F(MemoryRecordsetTest, AnInjectedFailureSurfacesAsItsResult) {
  const HRESULT failure = MakeHResult(0x80040E21);
  MemoryRecordset::FailCall(RecordsetCall::AddNew, failure);
  // Build does not call AddNew, so it succeeds although the failure is already set.
  ASSERT_EQ(Build({{u"Name", adBSTR, 4}}), S_OK);
  EXPECT_EQ(recordset_->AddNew(Missing(), Missing()), failure);
  MemoryRecordset::ClearFailures();
  // The injected failure has not harmed the recordset: the same object adds a row once it is
  // cleared.
  EXPECT_EQ(recordset_->AddNew(Missing(), Missing()), S_OK);
  MemoryRecordset::FailCall(RecordsetCall::Create, E_OUTOFMEMORY);
  ComPtr<Recordset> other;
  EXPECT_EQ(MemoryRecordset::Create(other.Out()), E_OUTOFMEMORY);
  EXPECT_FALSE(other);
}

TEST_F(MemoryRecordsetTest, AppendRefusesDuplicatesAndTypesItCannotHold) {
  // Build is not used here because it would open the recordset, and every Append would then be
  // refused for that reason.
  ASSERT_EQ(MemoryRecordset::Create(recordset_.Out()), S_OK);
  ASSERT_EQ(recordset_->get_Fields(fields_.Out()), S_OK);
  BSTR name = SysAllocString(u"Name");
  BSTR upper = SysAllocString(u"NAME");
  EXPECT_EQ(fields_->Append(name, adBSTR, 4, adFldIsNullable, Missing()), S_OK);
  EXPECT_EQ(fields_->Append(upper, adBSTR, 4, adFldIsNullable, Missing()), adErrObjectInCollection);
  // "NAME" is also a duplicate, yet the result is adErrInvalidArgument, so an unsupported type is
  // reported ahead of a name already taken.
  EXPECT_EQ(fields_->Append(upper, adCurrency, -1, adFldIsNullable, Missing()), adErrInvalidArgument);
  EXPECT_EQ(fields_->Append(nullptr, adBSTR, 4, adFldIsNullable, Missing()), adErrInvalidArgument);
  SysFreeString(name);
  SysFreeString(upper);
  // The recordset was never opened, so it takes no rows even though it has a column.
  EXPECT_EQ(recordset_->AddNew(Missing(), Missing()), adErrObjectClosed);
}

}  // namespace
}  // namespace Toveld
