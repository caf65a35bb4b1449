/*
 * Keeps typed columns and rows of VARIANTs in vectors, and lends out Field and Fields objects that
 * work directly on the recordset's own state. Columns are appended while it is closed; Open then
 * sizes the per-column chunk offsets, AddNew adds a row of VT_NULL values, and a Column reaches
 * its value through the shared current_ index. The reference count is shared as well: Column and
 * Columns forward AddRef and Release to the recordset, so holding either keeps the whole alive.
 * Calls that tests can make fail ask InjectedFailure before they touch the recordset.
 */
#include "platform/ado/MemoryRecordset.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>

#include "platform/automation/Bstr.h"

namespace Toveld {
namespace {

// Close has to stay the last enumerator, because the array is sized from it: Close is 9, which
// gives 10 slots. The slots start at zero, which is S_OK, so nothing fails until FailCall.
constexpr size_t kCalls = static_cast<size_t>(RecordsetCall::Close) + 1;
std::array<std::atomic<HRESULT>, kCalls> injectedFailures{};

// The VARIANT type that holds a value of `type`; VT_NULL when the
// recordset cannot hold the type.
VARTYPE ValueType(DataTypeEnum type) {
  // VT_NULL works as the refusal because no column type maps to it. Append turns such types away,
  // so put_Value can convert to the result without checking it. A VARIANT type newly returned here
  // also needs a case in ActualSize, which otherwise reports 0.
  switch (type) {
    case adSmallInt: return VT_I2;
    case adInteger: return VT_I4;
    case adUnsignedTinyInt: return VT_UI1;
    case adDouble: return VT_R8;
    case adBoolean: return VT_BOOL;
    case adDate: case adDBDate: case adDBTimeStamp: return VT_DATE;
    case adBSTR: case adChar: case adWChar: case adVarChar: case adVarWChar: case adLongVarChar: case adLongVarWChar:
      return VT_BSTR;
    default: return VT_NULL;
  }
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameName(const std::u16string& a, BSTR b) {
  // Lengths are compared first, which also keeps b[i] in range. Letters outside ASCII must match
  // exactly: "ID" equals "id", but "É" differs from "é".
  if (a.size() != SysStringLen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

int32_t ActualSize(const VARIANT& value) {
  switch (value.vt) {
    // Text is measured in bytes without its terminator, so "abc" gives 6, whereas a column's
    // defined size counts UTF-16 units.
    case VT_BSTR: return static_cast<int32_t>(SysStringLen(value.bstrVal) * sizeof(char16_t));
    case VT_I2: return 2;
    case VT_I4: return 4;
    case VT_UI1: return 1;
    case VT_R8: case VT_DATE: return 8;
    case VT_BOOL: return 2;
    default: return 0;
  }
}

}  // namespace

// One column: its description, and its value at the recordset's current
// record. It lives as long as its recordset and counts its references.
class MemoryRecordset::Column final : public Field {
 public:
  Column(MemoryRecordset& owner, size_t index, std::u16string name, DataTypeEnum type, int32_t definedSize,
         int32_t attributes)
      : owner_(owner), index_(index), name_(std::move(name)), type_(type), definedSize_(definedSize),
        attributes_(attributes) {}

  const std::u16string& name() const { return name_; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_Field) {
      AddRef();
      *object = static_cast<Field*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A column has no count of its own: columns_ owns it, and it goes away only with the recordset.
  uint32_t AddRef() override { return owner_.AddRef(); }
  uint32_t Release() override { return owner_.Release(); }

  HRESULT get_Name(BSTR* name) override {
    *name = SysAllocStringLen(name_.data(), static_cast<uint32_t>(name_.size()));
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_Type(DataTypeEnum* type) override {
    *type = type_;
    return S_OK;
  }
  HRESULT get_DefinedSize(int32_t* size) override {
    *size = definedSize_;
    return S_OK;
  }
  HRESULT get_Attributes(int32_t* attributes) override {
    *attributes = attributes_;
    return S_OK;
  }
  HRESULT get_ActualSize(int32_t* size) override {
    const VARIANT* value = Current();
    if (value == nullptr) return adErrNoCurrentRecord;
    *size = ActualSize(*value);
    return S_OK;
  }
  HRESULT get_Value(VARIANT* value) override {
    const VARIANT* stored = Current();
    if (stored == nullptr) return adErrNoCurrentRecord;
    // The caller gets its own copy of a text, which stays valid after a later put_Value or Close.
    return VariantCopy(value, stored);
  }
  HRESULT put_Value(const VARIANT& value) override {
    if (const HRESULT failure = InjectedFailure(RecordsetCall::PutValue); FAILED(failure)) return failure;
    VARIANT* stored = Current();
    if (stored == nullptr) return adErrNoCurrentRecord;
    // Clearing a field skips the conversion, so it works for every column type.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
      VariantClear(stored);
      stored->vt = VT_NULL;
      return S_OK;
    }
    VARIANT converted;
    VariantInit(&converted);
    // The conversion goes into a temporary, so a value that cannot be converted or is too long
    // leaves the stored one as it was.
    const HRESULT result = VariantChangeType(&converted, &value, 0, ValueType(type_));
    if (FAILED(result)) return result;
    // With a defined size of 5, "abcde" fits and "abcdef" gives adErrDataOverflow. A negative size
    // sets no limit. The temporary owns its text at this point and has to be cleared on the way
    // out.
    if (converted.vt == VT_BSTR && definedSize_ >= 0 && SysStringLen(converted.bstrVal) > uint32_t(definedSize_)) {
      VariantClear(&converted);
      return adErrDataOverflow;
    }
    // The old text is freed first, then ownership of the new one moves by plain assignment;
    // clearing `converted` afterwards would free the text now stored.
    VariantClear(stored);
    *stored = converted;
    // A new value is read from its start, even if GetChunk was halfway through the old one.
    owner_.chunkOffsets_[index_] = 0;
    return S_OK;
  }
  HRESULT GetChunk(int32_t length, VARIANT* value) override {
    const VARIANT* stored = Current();
    if (stored == nullptr) return adErrNoCurrentRecord;
    if (length < 0) return adErrInvalidArgument;
    if (ValueType(type_) != VT_BSTR) return adErrInvalidArgument;
    VariantClear(value);
    const uint32_t size = SysStringLen(stored->bstrVal);
    // A reference, so that advancing it below is remembered for the next call.
    uint32_t& offset = owner_.chunkOffsets_[index_];
    // A used-up text answers VT_NULL, which tells the caller to stop. An empty text does so on the
    // first call, as 0 >= 0.
    if (stored->vt != VT_BSTR || offset >= size) {
      value->vt = VT_NULL;
      return S_OK;
    }
    // For a text of 10 units read with length 4, successive calls return 4, 4 and 2 units, then
    // VT_NULL. Length 0 returns an empty string and does not advance.
    const uint32_t take = std::min(size - offset, static_cast<uint32_t>(length));
    BSTR piece = SysAllocStringLen(stored->bstrVal + offset, take);
    if (piece == nullptr) return E_OUTOFMEMORY;
    // Advanced only once the piece exists, so a call that ran out of memory can be repeated
    // without losing text.
    offset += take;
    value->vt = VT_BSTR;
    value->bstrVal = piece;
    return S_OK;
  }
  HRESULT get_Status(int32_t* status) override {
    const VARIANT* stored = Current();
    if (stored == nullptr) return adErrNoCurrentRecord;
    // Only values converted to the column's type are stored.
    *status = stored->vt == VT_NULL ? adFieldIsNull : adFieldOK;
    return S_OK;
  }

 private:
  // The value at the current record, null at EOF.
  VARIANT* Current() {
    // Covers a closed recordset too: DropRows leaves no rows and current_ at 0, so fields then
    // report adErrNoCurrentRecord rather than adErrObjectClosed.
    if (owner_.current_ >= owner_.rows_.size()) return nullptr;
    return &owner_.rows_[owner_.current_][index_];
  }

  MemoryRecordset& owner_;
  const size_t index_;
  const std::u16string name_;
  const DataTypeEnum type_;
  const int32_t definedSize_;
  const int32_t attributes_;
};

// The columns of a recordset, living as long as it.
class MemoryRecordset::Columns final : public Fields {
 public:
  explicit Columns(MemoryRecordset& owner) : owner_(owner) {}

  size_t size() const { return columns_.size(); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_Fields) {
      AddRef();
      *object = static_cast<Fields*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return owner_.AddRef(); }
  uint32_t Release() override { return owner_.Release(); }

  HRESULT get_Count(int32_t* count) override {
    *count = static_cast<int32_t>(columns_.size());
    return S_OK;
  }
  HRESULT get_Item(const VARIANT& index, Field** field) override {
    *field = nullptr;
    Column* found = nullptr;
    if (index.vt == VT_BSTR) {
      for (const auto& column : columns_) {
        // The loop needs no early exit, since Append keeps names unique.
        if (SameName(column->name(), index.bstrVal)) found = column.get();
      }
    } else {
      VARIANT number;
      VariantInit(&number);
      // Anything but a VT_BSTR is converted to a number, while the text "1" is looked up as a
      // name. A failed conversion, a negative number or one past the end leaves `found` null.
      if (SUCCEEDED(VariantChangeType(&number, &index, 0, VT_I4)) && number.lVal >= 0 &&
          static_cast<size_t>(number.lVal) < columns_.size()) {
        found = columns_[number.lVal].get();
      }
    }
    if (found == nullptr) return adErrItemNotFound;
    found->AddRef();
    *field = found;
    return S_OK;
  }
  HRESULT Append(BSTR name, DataTypeEnum type, int32_t definedSize, FieldAttributeEnum attributes,
                 const VARIANT& value) override {
    if (const HRESULT failure = InjectedFailure(RecordsetCall::Append); FAILED(failure)) return failure;
    // Rows and chunkOffsets_ are sized to the columns when they are made, so a column added while
    // open would index past their ends.
    if (owner_.open_) return adErrObjectOpen;
    if (SysStringLen(name) == 0 || ValueType(type) == VT_NULL || value.vt != VT_EMPTY) return adErrInvalidArgument;
    for (const auto& column : columns_) {
      if (SameName(column->name(), name)) return adErrObjectInCollection;
    }
    try {
      // The column's index is the size before the push, which matches its place in each row.
      // Columns are held by pointer, so Field pointers already handed out survive growth of the
      // vector.
      columns_.push_back(std::make_unique<Column>(owner_, columns_.size(), std::u16string(name, SysStringLen(name)),
                                                  type, definedSize, attributes));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  MemoryRecordset& owner_;
  std::vector<std::unique_ptr<Column>> columns_;
};

// Columns only stores the reference here, as the recordset is still being built.
MemoryRecordset::MemoryRecordset() : columns_(std::make_unique<Columns>(*this)) {}

MemoryRecordset::~MemoryRecordset() { DropRows(); }

HRESULT MemoryRecordset::Create(Recordset** out) {
  *out = nullptr;
  if (const HRESULT failure = InjectedFailure(RecordsetCall::Create); FAILED(failure)) return failure;
  // Allocating the Columns object can throw as well; `*out` is then still null, because the
  // assignment has not happened.
  try {
    *out = new MemoryRecordset();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void MemoryRecordset::FailCall(RecordsetCall call, HRESULT result) {
  // Only failure codes have an effect, since callers test the slot with FAILED.
  injectedFailures[static_cast<size_t>(call)] = result;
}

void MemoryRecordset::ClearFailures() {
  // Slots are reset one by one, so a call running on another thread may still meet a failure not
  // yet cleared.
  for (auto& failure : injectedFailures) failure = S_OK;
}

HRESULT MemoryRecordset::InjectedFailure(RecordsetCall call) { return injectedFailures[static_cast<size_t>(call)]; }

HRESULT MemoryRecordset::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_Recordset) {
    AddRef();
    *object = static_cast<Recordset*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

uint32_t MemoryRecordset::AddRef() { return ++references_; }

uint32_t MemoryRecordset::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const uint32_t left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT MemoryRecordset::get_CursorLocation(CursorLocationEnum* location) {
  *location = cursorLocation_;
  return S_OK;
}

HRESULT MemoryRecordset::put_CursorLocation(CursorLocationEnum location) {
  if (const HRESULT failure = InjectedFailure(RecordsetCall::PutCursorLocation); FAILED(failure)) return failure;
  if (open_) return adErrObjectOpen;
  cursorLocation_ = location;
  return S_OK;
}

HRESULT MemoryRecordset::get_CursorType(CursorTypeEnum* type) {
  *type = cursorType_;
  return S_OK;
}

HRESULT MemoryRecordset::put_CursorType(CursorTypeEnum type) {
  if (const HRESULT failure = InjectedFailure(RecordsetCall::PutCursorType); FAILED(failure)) return failure;
  if (open_) return adErrObjectOpen;
  cursorType_ = type;
  return S_OK;
}

HRESULT MemoryRecordset::get_Fields(Fields** fields) {
  columns_->AddRef();
  *fields = columns_.get();
  return S_OK;
}

HRESULT MemoryRecordset::Open(const VARIANT& source, const VARIANT& activeConnection, CursorTypeEnum cursorType,
                              LockTypeEnum, int32_t) {
  if (const HRESULT failure = InjectedFailure(RecordsetCall::Open); FAILED(failure)) return failure;
  if (open_) return adErrObjectOpen;
  if (source.vt != VT_EMPTY || activeConnection.vt != VT_EMPTY) return adErrInvalidArgument;
  // adOpenUnspecified keeps the type set through put_CursorType.
  if (cursorType != adOpenUnspecified) cursorType_ = cursorType;
  try {
    // Sized anew at each Open, because columns may have been appended since the last Close.
    chunkOffsets_.assign(columns_->size(), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  open_ = true;
  current_ = 0;
  return S_OK;
}

HRESULT MemoryRecordset::AddNew(const VARIANT& fieldList, const VARIANT& values) {
  if (const HRESULT failure = InjectedFailure(RecordsetCall::AddNew); FAILED(failure)) return failure;
  if (!open_) return adErrObjectClosed;
  if (fieldList.vt != VT_EMPTY || values.vt != VT_EMPTY) return adErrInvalidArgument;
  try {
    VARIANT unset;
    VariantInit(&unset);
    unset.vt = VT_NULL;
    // Copying `unset` into every field is a plain copy, harmless because VT_NULL owns nothing.
    rows_.emplace_back(columns_->size(), unset);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  current_ = rows_.size() - 1;
  // Chunk positions belong to one record, so each move of current_ resets them; otherwise GetChunk
  // would start partway into the new record's text.
  chunkOffsets_.assign(chunkOffsets_.size(), 0);
  return S_OK;
}

HRESULT MemoryRecordset::MoveFirst() {
  if (const HRESULT failure = InjectedFailure(RecordsetCall::MoveFirst); FAILED(failure)) return failure;
  if (!open_) return adErrObjectClosed;
  // Succeeds without rows too, leaving the recordset at EOF.
  current_ = 0;
  chunkOffsets_.assign(chunkOffsets_.size(), 0);
  return S_OK;
}

HRESULT MemoryRecordset::MoveNext() {
  if (const HRESULT failure = InjectedFailure(RecordsetCall::MoveNext); FAILED(failure)) return failure;
  if (!open_) return adErrObjectClosed;
  // Stepping off the last row is allowed: with 3 rows, current_ may go from 2 to 3, which is EOF,
  // and only the next call fails.
  if (current_ >= rows_.size()) return adErrNoCurrentRecord;
  ++current_;
  chunkOffsets_.assign(chunkOffsets_.size(), 0);
  return S_OK;
}

HRESULT MemoryRecordset::get_EOF(VARIANT_BOOL* atEnd) {
  if (!open_) return adErrObjectClosed;
  *atEnd = current_ >= rows_.size() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT MemoryRecordset::get_RecordCount(int32_t* count) {
  if (!open_) return adErrObjectClosed;
  *count = static_cast<int32_t>(rows_.size());
  return S_OK;
}

HRESULT MemoryRecordset::Close() {
  if (const HRESULT failure = InjectedFailure(RecordsetCall::Close); FAILED(failure)) return failure;
  if (!open_) return adErrObjectClosed;
  DropRows();
  open_ = false;
  return S_OK;
}

void MemoryRecordset::DropRows() {
  for (auto& row : rows_) {
    // Discarding the vectors would not free the texts; VariantClear does.
    for (VARIANT& value : row) VariantClear(&value);
  }
  rows_.clear();
  current_ = 0;
}

}  // namespace Toveld
