/*
 * Builds in-memory ADO recordsets in a fixed order: set the cursor, append the columns, open, then
 * add rows. RecordsetOfList runs the whole path for a list, measuring its texts first because a
 * column's size must be known before the recordset opens. Failed ADO calls become ComError
 * exceptions, and temporary strings and row values are freed on those paths too.
 */
#include "server/com/Recordsets.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/ado/MemoryRecordset.h"
#include "platform/automation/Bstr.h"
#include "runtime/Utf8.h"
#include "server/com/ComError.h"

namespace Toveld {

namespace {

// Columns accept null because a row may leave fields unset.
constexpr auto kNullableColumn = static_cast<FieldAttributeEnum>(adFldIsNullable | adFldMayBeNull);

// An empty VARIANT, which stands for an omitted optional argument in the ADO calls below.
VARIANT Missing() {
  VARIANT value;
  VariantInit(&value);
  return value;
}

// Owns the VARIANTs of one row.
class RowValues {
 public:
  explicit RowValues(size_t count) : values_(count) {
    // Each VARIANT is initialised before use, so the destructor can clear a row that was only
    // partly filled.
    for (VARIANT& value : values_) VariantInit(&value);
  }
  ~RowValues() {
    for (VARIANT& value : values_) VariantClear(&value);
  }
  RowValues(const RowValues&) = delete;
  RowValues& operator=(const RowValues&) = delete;

  VARIANT& operator[](size_t index) { return values_[index]; }
  const VARIANT* data() const { return values_.data(); }

 private:
  std::vector<VARIANT> values_;
};

}  // namespace

void CreateRecordset(ComPtr<Recordset>& recordset, const RecordsetColumn* columns, int16_t count) {
  recordset.Reset();
  // A failed creation is reported as E_POINTER, whatever HRESULT Create gave.
  if (FAILED(MemoryRecordset::Create(recordset.Out())) || !recordset) throw ComError{E_POINTER};
  ThrowIfFailed(recordset->put_CursorLocation(adUseClient));
  ThrowIfFailed(recordset->put_CursorType(adOpenStatic));
  ComPtr<Fields> fields;
  ThrowIfFailed(recordset->get_Fields(fields.Out()));
  const VARIANT none = Missing();
  for (int16_t i = 0; i < count; ++i) {
    const WString name = UTF8ToWide(columns[i].name);
    BSTR text = SysAllocString(name.c_str());
    const HRESULT appended = fields->Append(text, columns[i].type, columns[i].definedSize, kNullableColumn, none);
    // Freed before the result is checked, since ThrowIfFailed may leave the function.
    SysFreeString(text);
    ThrowIfFailed(appended);
  }
  ThrowIfFailed(recordset->Open(none, none, adOpenStatic, adLockUnspecified, -1));
}

void AddRecordsetRow(Recordset* recordset, const VARIANT* values, int16_t count) {
  const VARIANT none = Missing();
  ThrowIfFailed(recordset->AddNew(none, none));
  ComPtr<Fields> fields;
  ThrowIfFailed(recordset->get_Fields(fields.Out()));
  for (int16_t i = 0; i < count; ++i) {
    if (values[i].vt == VT_EMPTY) continue;
    VARIANT index;
    VariantInit(&index);
    // A numeric index selects the field by position, so the values must be in the order in which
    // the columns were appended.
    index.vt = VT_I2;
    index.iVal = i;
    ComPtr<Field> field;
    ThrowIfFailed(fields->get_Item(index, field.Out()));
    ThrowIfFailed(field->put_Value(values[i]));
  }
}

// Each row needs a cell for every column, holding a WString for VT_BSTR and an int32_t otherwise;
// std::get throws on the wrong alternative.
void RecordsetOfList(const std::vector<ListColumn>& columns, const std::vector<std::vector<ListCell>>& rows,
                     Recordset** out) {
  *out = nullptr;
  std::vector<RecordsetColumn> described;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].type != VT_BSTR) {
      described.push_back({columns[c].name, adInteger, -1});
      continue;
    }
    // Starting at 1 keeps the size valid when there are no rows or only empty texts. Texts of 3
    // and 7 units give 7, and anything above 32767 is capped to fit the 16-bit size.
    size_t longest = 1;
    for (const auto& row : rows) longest = std::max(longest, std::get<WString>(row[c]).size());
    described.push_back({columns[c].name, adBSTR, static_cast<int16_t>(std::min<size_t>(longest, INT16_MAX))});
  }
  ComPtr<Recordset> recordset;
  CreateRecordset(recordset, described.data(), static_cast<int16_t>(described.size()));
  for (const auto& row : rows) {
    RowValues values(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
      VARIANT& value = values[c];
      if (columns[c].type == VT_BSTR) {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(std::get<WString>(row[c]).c_str());
        if (value.bstrVal == nullptr) throw std::bad_alloc();
      } else if (columns[c].type == VT_I2) {
        value.vt = VT_I2;
        value.iVal = static_cast<int16_t>(std::get<int32_t>(row[c]));
      } else {
        value.vt = VT_I4;
        value.lVal = std::get<int32_t>(row[c]);
      }
    }
    AddRecordsetRow(recordset.get(), values.data(), static_cast<int16_t>(columns.size()));
  }
  // This reference is the caller's; the ComPtr drops its own on return. Handing over comes last,
  // so an exception leaves the out pointer null.
  recordset->AddRef();
  *out = recordset.get();
}

}  // namespace Toveld
