// RecordInfo: IRecordInfo, the description of a record type (a C struct of
// automation fields) through which arrays and VARIANTs of records
// initialise, clear and copy their records, and TableRecordInfo, the
// IRecordInfo of a table of field descriptions.
//
// A record owns what its fields own: the strings of its BSTR fields and
// the arrays of its SAFEARRAY fields.
//
// Thread-safety: any thread; the description never changes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Guid.h"
#include "platform/Unknown.h"

namespace Toveld {

// {0000002F-0000-0000-C000-000000000046}
inline constexpr IID IID_IRecordInfo = {0x0000002F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IRecordInfo : public IUnknown {
 public:
  // Zero-fills the record at `record`.
  virtual HRESULT RecordInit(void* record) = 0;
  // Frees what the fields of `record` own and zero-fills them.
  virtual HRESULT RecordClear(void* record) = 0;
  // Clears `target`, then copies `source` into it, duplicating what the
  // fields own. On failure (E_OUTOFMEMORY) `target` is left zero-filled.
  virtual HRESULT RecordCopy(const void* source, void* target) = 0;
  // The size of one record in bytes.
  virtual HRESULT GetSize(uint32_t* size) = 0;
  // The GUID of the record type.
  virtual HRESULT GetGuid(GUID* guid) = 0;

 protected:
  ~IRecordInfo() = default;
};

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
