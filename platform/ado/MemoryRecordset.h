// MemoryRecordset: the client-side static recordset held in memory, which
// the server builds and hands to its clients (it has no provider: Open
// takes no source and no connection).
//
// Every field's value is kept in the column's own type: adSmallInt VT_I2;
// adInteger VT_I4; adUnsignedTinyInt VT_UI1; adDouble VT_R8; adBoolean
// VT_BOOL; adDate, adDBDate, adDBTimeStamp VT_DATE; adBSTR, adChar,
// adWChar, adVarChar, adVarWChar, adLongVarChar, adLongVarWChar VT_BSTR.
// Other types cannot be appended. A text may be as long as the column's
// defined size in units (any length for -1). Rows added with AddNew stay
// without Update.
//
// For tests, FailCall makes every in-memory recordset fail a chosen call
// with a chosen result until ClearFailures.
//
// Thread-safety: a recordset is used by one thread at a time; FailCall
// and ClearFailures may be called from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/ado/AdoRecordset.h"

namespace Toveld {

enum class RecordsetCall {
  Create,
  PutCursorLocation,
  PutCursorType,
  Append,
  Open,
  AddNew,
  PutValue,
  MoveFirst,
  MoveNext,
  Close,
};

class MemoryRecordset final : public Recordset {
 public:
  // A new closed recordset without columns, with one reference, in
  // `*out`; E_OUTOFMEMORY (null `*out`) when memory runs out.
  static HRESULT Create(Recordset** out);
  static void FailCall(RecordsetCall call, HRESULT result);
  static void ClearFailures();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT get_CursorLocation(CursorLocationEnum* location) override;
  HRESULT put_CursorLocation(CursorLocationEnum location) override;
  HRESULT get_CursorType(CursorTypeEnum* type) override;
  HRESULT put_CursorType(CursorTypeEnum type) override;
  HRESULT get_Fields(Fields** fields) override;
  HRESULT Open(const VARIANT& source, const VARIANT& activeConnection, CursorTypeEnum cursorType,
               LockTypeEnum lockType, int32_t options) override;
  HRESULT AddNew(const VARIANT& fieldList, const VARIANT& values) override;
  HRESULT MoveFirst() override;
  HRESULT MoveNext() override;
  HRESULT get_EOF(VARIANT_BOOL* atEnd) override;
  HRESULT get_RecordCount(int32_t* count) override;
  HRESULT Close() override;

  class Column;
  class Columns;

 private:
  MemoryRecordset();
  ~MemoryRecordset();

  // The injected failure of `call`, S_OK when there is none.
  static HRESULT InjectedFailure(RecordsetCall call);
  // Frees every row.
  void DropRows();

  std::atomic<uint32_t> references_{1};
  CursorLocationEnum cursorLocation_ = adUseServer;
  CursorTypeEnum cursorType_ = adOpenForwardOnly;
  bool open_ = false;
  std::unique_ptr<Columns> columns_;
  // rows_[r][c] is the value of column c in row r.
  std::vector<std::vector<VARIANT>> rows_;
  size_t current_ = 0;
  // Where GetChunk goes on in the current record, per column.
  std::vector<uint32_t> chunkOffsets_;
};

}  // namespace Toveld
