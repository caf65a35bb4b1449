// TableRecordInfo: the IRecordInfo (RecordInfo.h) of a record type given by
// a table of its fields: each field's kind and offset in the record's
// struct. Initialising zero-fills the record; clearing frees what its BSTR
// and SAFEARRAY fields own; copying duplicates them.
//
// Thread-safety: any thread; the description never changes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Guid.h"
#include "platform/automation/RecordInfo.h"

namespace Toveld {

// The kinds of fields a record may hold.
enum class RecordFieldKind { Bstr, Long, Short, Bool, Double, SafeArray };

struct RecordField {
  RecordFieldKind kind;
  size_t offset;  // offsetof the field in the record's struct
};

class TableRecordInfo final : public IRecordInfo {
 public:
  // A new description with one reference, in `*out`: a record of `size`
  // bytes with the `fields`. E_OUTOFMEMORY (null `*out`) when memory runs
  // out; E_INVALIDARG when a field does not fit in `size`.
  static HRESULT Create(const GUID& guid, uint32_t size, const std::vector<RecordField>& fields,
                        IRecordInfo** out);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT RecordInit(void* record) override;
  HRESULT RecordClear(void* record) override;
  HRESULT RecordCopy(const void* source, void* target) override;
  HRESULT GetSize(uint32_t* size) override;
  HRESULT GetGuid(GUID* guid) override;

 private:
  TableRecordInfo(const GUID& guid, uint32_t size, std::vector<RecordField> fields);
  ~TableRecordInfo() = default;

  std::atomic<uint32_t> references_{1};
  const GUID guid_;
  const uint32_t size_;
  const std::vector<RecordField> fields_;
};

}  // namespace Toveld
