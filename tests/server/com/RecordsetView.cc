/*
 * Reads a recordset through its ADO interfaces and copies it into plain values that tests can
 * compare. Columns and Rows both fetch the fields through FieldsOf; Rows also moves the
 * recordset's cursor and turns each value into text with Shown.
 */
#include "tests/server/com/RecordsetView.h"

#include <gtest/gtest.h>

#include "platform/ado/AdoField.h"
#include "platform/ado/AdoFields.h"
#include "platform/automation/Variant.h"
#include "platform/com/ComPtr.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

// Collects the fields by position. A null recordset or a failing get_Fields marks the test as
// failed and gives an empty list, so callers can loop over the result without a check.
std::vector<ComPtr<Field>> FieldsOf(Recordset* recordset) {
  std::vector<ComPtr<Field>> fields;
  ComPtr<Fields> all;
  if (recordset == nullptr || FAILED(recordset->get_Fields(all.Out()))) {
    ADD_FAILURE() << "no recordset";
    return fields;
  }
  int32_t count = 0;
  all->get_Count(&count);
  for (int32_t i = 0; i < count; ++i) {
    // ADO takes the item index as a VARIANT; a VT_I4 in it selects by zero-based position.
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    ComPtr<Field> field;
    all->get_Item(index, field.Out());
    fields.push_back(std::move(field));
  }
  return fields;
}

// The prefix keeps the type visible, so a 3 held as VT_I2 does not equal a 3 held as VT_I4. A null
// BSTR shows as "(null)", but an empty string and a missing value both show as "".
std::u16string Shown(const VARIANT& value) {
  switch (value.vt) {
    case VT_BSTR:
      return value.bstrVal == nullptr ? u"(null)" : std::u16string(value.bstrVal);
    case VT_I2:
      return u"I2:" + UTF8ToWide(std::to_string(value.iVal));
    case VT_I4:
      return u"I4:" + UTF8ToWide(std::to_string(value.lVal));
    case VT_R8:
      return u"R8:" + UTF8ToWide(Format("%.10g", value.dblVal));
    case VT_DATE:
      return u"DATE:" + UTF8ToWide(Format("%.10g", value.date));
    case VT_BOOL:
      return u"BOOL:" + UTF8ToWide(std::to_string(value.boolVal));
    case VT_EMPTY:
    case VT_NULL:
      return u"";
    default:
      return u"?";
  }
}

}  // namespace

std::vector<ColumnView> RecordsetView::Columns() const {
  std::vector<ColumnView> columns;
  for (const ComPtr<Field>& field : FieldsOf(recordset_)) {
    // Zeroed first, so a getter that fails leaves 0 and not a random value.
    ColumnView column{};
    BSTR name = nullptr;
    field->get_Name(&name);
    column.name = name == nullptr ? u"" : name;
    SysFreeString(name);
    field->get_Type(&column.type);
    field->get_DefinedSize(&column.definedSize);
    columns.push_back(column);
  }
  return columns;
}

// Starts from the first row whatever the cursor's position and leaves it past the last one, so it
// can be called again. The count starts at -1, so a failing get_RecordCount ends with no rows.
std::vector<std::vector<std::u16string>> RecordsetView::Rows() const {
  std::vector<std::vector<std::u16string>> rows;
  int32_t count = -1;
  EXPECT_EQ(recordset_->get_RecordCount(&count), S_OK) << "the recordset is not open";
  // Returns before MoveFirst, which ADO refuses on a recordset without records.
  if (count <= 0) return rows;
  recordset_->MoveFirst();
  VARIANT_BOOL atEnd = VARIANT_FALSE;
  while (recordset_->get_EOF(&atEnd) == S_OK && !atEnd) {
    std::vector<std::u16string> row;
    for (const ComPtr<Field>& field : FieldsOf(recordset_)) {
      VARIANT value;
      VariantInit(&value);
      field->get_Value(&value);
      row.push_back(Shown(value));
      // The value read from the field may own a string, so it is cleared once its text has been
      // taken.
      VariantClear(&value);
    }
    rows.push_back(row);
    recordset_->MoveNext();
  }
  return rows;
}

}  // namespace Toveld
