// AdoRecordset: Recordset, rows of typed columns read through a current
// record.
//
// Columns are appended (Fields) before Open. AddNew appends a row whose
// fields are unset and makes it the current record; its values are put
// through the Fields. MoveFirst and MoveNext move the current record; EOF
// is true once it has passed the last row (or there is none). Close
// drops the rows; the columns stay.
//
// Thread-safety: none; a recordset is used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/Unknown.h"
#include "platform/ado/AdoFields.h"
#include "platform/ado/AdoTypes.h"
#include "platform/automation/Variant.h"

namespace Toveld {

// {00000556-0000-0010-8000-00AA006D2EA4}
inline constexpr IID IID_Recordset = {0x00000556, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

class Recordset : public IUnknown {
 public:
  virtual HRESULT get_CursorLocation(CursorLocationEnum* location) = 0;
  virtual HRESULT put_CursorLocation(CursorLocationEnum location) = 0;
  virtual HRESULT get_CursorType(CursorTypeEnum* type) = 0;
  virtual HRESULT put_CursorType(CursorTypeEnum type) = 0;
  // The columns, with a reference added.
  virtual HRESULT get_Fields(Fields** fields) = 0;
  // Opens the recordset. adErrObjectOpen when it is open already.
  virtual HRESULT Open(const VARIANT& source, const VARIANT& activeConnection, CursorTypeEnum cursorType,
                       LockTypeEnum lockType, int32_t options) = 0;
  // Appends a row and makes it current; `fieldList` and `values` are left
  // out (VT_EMPTY). adErrObjectClosed on a closed recordset.
  virtual HRESULT AddNew(const VARIANT& fieldList, const VARIANT& values) = 0;
  virtual HRESULT MoveFirst() = 0;
  // adErrNoCurrentRecord at EOF.
  virtual HRESULT MoveNext() = 0;
  virtual HRESULT get_EOF(VARIANT_BOOL* atEnd) = 0;
  virtual HRESULT get_RecordCount(int32_t* count) = 0;
  virtual HRESULT Close() = 0;

 protected:
  ~Recordset() = default;
};

}  // namespace Toveld
