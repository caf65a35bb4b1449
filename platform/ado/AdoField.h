// AdoField: Field, one column of a recordset seen at its current record.
//
// Name, Type and DefinedSize are those the column was appended with (a
// defined size of -1 means no limit). Value and ActualSize read the
// current record: a value never set reads as VT_NULL, with the actual size
// 0; a text's actual size is its size in bytes. GetChunk reads a text in
// pieces of at most `length` units from where the previous piece of the
// same record ended, and VT_NULL once all is read. Status tells a NULL
// (adFieldIsNull) from a value the provider could not read as its
// column's type (adFieldCantConvertValue, adFieldDataOverflow), which
// also reads as VT_NULL. At the end of the recordset (EOF) the value calls
// fail with adErrNoCurrentRecord.
//
// Thread-safety: as the recordset's.
#pragma once

#include <cstdint>

#include "platform/Unknown.h"
#include "platform/ado/AdoTypes.h"
#include "platform/automation/Variant.h"

namespace Toveld {

// {00000569-0000-0010-8000-00AA006D2EA4}
inline constexpr IID IID_Field = {0x00000569, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

class Field : public IUnknown {
 public:
  // The caller frees `*name`.
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Type(DataTypeEnum* type) = 0;
  virtual HRESULT get_DefinedSize(int32_t* size) = 0;
  virtual HRESULT get_Attributes(int32_t* attributes) = 0;
  virtual HRESULT get_ActualSize(int32_t* size) = 0;
  // A copy of the value in `*value` (cleared first).
  virtual HRESULT get_Value(VARIANT* value) = 0;
  // Stores `value` converted to the column's type; VT_EMPTY and VT_NULL
  // leave the field unset. A text longer than the defined size is refused
  // with adErrDataOverflow, a value that does not convert with the
  // conversion's failure; the field keeps what it held.
  virtual HRESULT put_Value(const VARIANT& value) = 0;
  virtual HRESULT GetChunk(int32_t length, VARIANT* value) = 0;
  // A FieldStatusEnum for the value at the current record.
  virtual HRESULT get_Status(int32_t* status) = 0;

 protected:
  ~Field() = default;
};

}  // namespace Toveld
