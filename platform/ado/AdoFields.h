// AdoFields: Fields, the columns of a recordset.
//
// Columns are appended while the recordset is closed and keep their order;
// names compare without regard to ASCII case. Items are found by their
// number from 0 (a VT_I2 or VT_I4 index) or their name (VT_BSTR).
//
// Thread-safety: as the recordset's.
#pragma once

#include <cstdint>

#include "platform/Unknown.h"
#include "platform/ado/AdoField.h"
#include "platform/ado/AdoTypes.h"
#include "platform/automation/Variant.h"

namespace Toveld {

// {00000564-0000-0010-8000-00AA006D2EA4}
inline constexpr IID IID_Fields = {0x00000564, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

class Fields : public IUnknown {
 public:
  virtual HRESULT get_Count(int32_t* count) = 0;
  // The column at `index` with a reference added; adErrItemNotFound when
  // there is none.
  virtual HRESULT get_Item(const VARIANT& index, Field** field) = 0;
  // Appends a column. `value` must be left out (VT_EMPTY). Fails with
  // adErrObjectOpen on an open recordset, adErrObjectInCollection for a
  // name already there, adErrInvalidArgument for an empty name or a type
  // the recordset cannot hold.
  virtual HRESULT Append(BSTR name, DataTypeEnum type, int32_t definedSize, FieldAttributeEnum attributes,
                         const VARIANT& value) = 0;

 protected:
  ~Fields() = default;
};

}  // namespace Toveld
