/*
 * Serves a fixed in-memory table through the ADO interfaces, so a crawler can be driven without a
 * database. The factory hands out the connection, whose statements return one shared Table that
 * acts as both recordset and field list. Its fields keep no data: they look up the cell at the
 * table's current row whenever they are asked. Rows and the unreadable row are set up through the
 * connection, and moving the recordset is what changes the values the fields give.
 */
#include "tests/crawlers/database/FakeAdoConnection.h"

#include <algorithm>
#include <cstdint>

namespace Toveld::Testing {

// Allocates by explicit length, so embedded null characters survive. The caller owns the string
// until AddRow takes it over.
VARIANT Text(const WString& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
  return value;
}

VARIANT Empty() {
  VARIANT value;
  VariantInit(&value);
  return value;
}

// One column of the table at its current row. Outside an anonymous
// namespace: FakeAdoConnection::Table, declared in the header, holds it.
class FakeField final : public Field {
 public:
  // Binds to the table's own row list and cursor by reference, so rows added later and cursor
  // moves show without an update.
  FakeField(FakeColumn column, const std::vector<std::vector<VARIANT>>& rows, const size_t& row, size_t index)
      : column_(std::move(column)), rows_(rows), row_(row), index_(index) {}

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocString(column_.name.c_str());
    return S_OK;
  }
  HRESULT get_Type(DataTypeEnum* type) override {
    *type = column_.type;
    return S_OK;
  }
  HRESULT get_DefinedSize(int32_t* size) override {
    *size = -1;
    return S_OK;
  }
  HRESULT get_Attributes(int32_t* attributes) override {
    *attributes = 0;
    return S_OK;
  }
  // The size is in bytes, two for each UTF-16 unit: a text of "u1" gives 4. Values other than
  // strings give 0.
  HRESULT get_ActualSize(int32_t* size) override {
    const VARIANT& value = Current();
    *size = value.vt == VT_BSTR ? static_cast<int32_t>(SysStringLen(value.bstrVal) * 2) : 0;
    return S_OK;
  }
  HRESULT get_Value(VARIANT* value) override { return VariantCopy(value, &Current()); }
  HRESULT put_Value(const VARIANT&) override { return E_NOTIMPL; }
  // Counts `length` in UTF-16 units and keeps no position, so each call starts at the beginning: 3
  // units of "<b>bold</b>" give "<b>". The current value must be a string, as its type isn't
  // checked, and `value` must be initialized, since it is cleared first.
  HRESULT GetChunk(int32_t length, VARIANT* value) override {
    const VARIANT& current = Current();
    const uint32_t units = std::min<uint32_t>(static_cast<uint32_t>(length), SysStringLen(current.bstrVal));
    VariantClear(value);
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocStringLen(current.bstrVal, units);
    return S_OK;
  }
  HRESULT get_Status(int32_t* status) override {
    *status = Current().vt == VT_NULL ? adFieldIsNull : adFieldOK;
    return S_OK;
  }

 private:
  // Unchecked: the cursor must be on a row, not at the end.
  const VARIANT& Current() const { return rows_[row_][index_]; }

  FakeColumn column_;
  const std::vector<std::vector<VARIANT>>& rows_;
  const size_t& row_;
  size_t index_;
};

class FakeAdoConnection::Table final : public Recordset, public Fields {
 public:
  explicit Table(std::vector<FakeColumn> columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
      fields_.push_back(std::make_unique<FakeField>(columns[i], rows, row, i));
    }
  }
  // VARIANT has no destructor, so the strings taken over by AddRow are freed here.
  ~Table() {
    for (auto& values : rows) {
      for (VARIANT& value : values) VariantClear(&value);
    }
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT get_CursorLocation(CursorLocationEnum*) override { return E_NOTIMPL; }
  HRESULT put_CursorLocation(CursorLocationEnum) override { return E_NOTIMPL; }
  HRESULT get_CursorType(CursorTypeEnum*) override { return E_NOTIMPL; }
  HRESULT put_CursorType(CursorTypeEnum) override { return E_NOTIMPL; }
  HRESULT get_Fields(Fields** fields) override {
    *fields = this;
    return S_OK;
  }
  HRESULT Open(const VARIANT&, const VARIANT&, CursorTypeEnum, LockTypeEnum, int32_t) override { return E_NOTIMPL; }
  HRESULT AddNew(const VARIANT&, const VARIANT&) override { return E_NOTIMPL; }
  HRESULT MoveFirst() override {
    row = 0;
    return S_OK;
  }
  HRESULT MoveNext() override {
    // The cursor stays put on failure, so a repeated call fails again: with unreadableRow 2, the
    // move from 0 to 1 works and the next one fails.
    if (row + 1 == unreadableRow) return E_FAIL;
    ++row;
    return S_OK;
  }
  HRESULT get_EOF(VARIANT_BOOL* atEnd) override {
    *atEnd = row >= rows.size() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_RecordCount(int32_t* count) override {
    *count = static_cast<int32_t>(rows.size());
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }

  HRESULT get_Count(int32_t* count) override {
    *count = static_cast<int32_t>(fields_.size());
    return S_OK;
  }
  HRESULT get_Item(const VARIANT& index, Field** field) override {
    *field = fields_.at(static_cast<size_t>(index.lVal)).get();
    return S_OK;
  }
  HRESULT Append(BSTR, DataTypeEnum, int32_t, FieldAttributeEnum, const VARIANT&) override { return E_NOTIMPL; }

  std::vector<std::vector<VARIANT>> rows;
  size_t row = 0;
  size_t unreadableRow = SIZE_MAX;

 private:
  std::vector<std::unique_ptr<FakeField>> fields_;
};

FakeAdoConnection::FakeAdoConnection(std::vector<FakeColumn> columns)
    : table_(std::make_unique<Table>(std::move(columns))) {}

// Defined here because destroying the unique_ptr needs the complete Table.
FakeAdoConnection::~FakeAdoConnection() = default;

void FakeAdoConnection::AddRow(std::vector<VARIANT> values) { table_->rows.push_back(std::move(values)); }

void FakeAdoConnection::MakeRowUnreadable(size_t row) { table_->unreadableRow = row; }

DatabaseCrawlerImpl::ConnectionFactory FakeAdoConnection::Factory() {
  return [this](Connection** out) {
    *out = this;
    return S_OK;
  };
}

HRESULT FakeAdoConnection::Open(BSTR connectionString, BSTR, BSTR, int32_t) {
  opened.emplace_back(connectionString, SysStringLen(connectionString));
  return S_OK;
}

HRESULT FakeAdoConnection::Execute(BSTR, VARIANT*, int32_t, Recordset** rows) {
  // Rewinds the one shared table, which also moves any recordset returned earlier.
  table_->row = 0;
  *rows = table_.get();
  return S_OK;
}

HRESULT FakeAdoConnection::get_Errors(Errors**) { return E_NOTIMPL; }

}  // namespace Toveld::Testing
