// RecordInfo: IRecordInfo, the description of a record type (a C struct of
// automation fields) through which arrays and VARIANTs of records
// initialise, clear and copy their records. TableRecordInfo
// (TableRecordInfo.h) describes a record by a table of its fields.
//
// A record owns what its fields own: the strings of its BSTR fields and
// the arrays of its SAFEARRAY fields.
//
// Thread-safety: any thread; the description never changes.
#pragma once

#include <cstdint>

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

}  // namespace Toveld
