// AdoErrors: Errors and Error, the failures a connection's provider
// reported for its last call, in the order reported.
//
// Thread-safety: as the connection's.
#pragma once

#include <cstdint>

#include "platform/Unknown.h"
#include "platform/automation/Variant.h"

namespace Toveld {

// {00000500-0000-0010-8000-00AA006D2EA4}
inline constexpr IID IID_Error = {0x00000500, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};
// {00000501-0000-0010-8000-00AA006D2EA4}
inline constexpr IID IID_Errors = {0x00000501, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

class Error : public IUnknown {
 public:
  virtual HRESULT get_Number(int32_t* number) = 0;
  // The caller frees `*description`.
  virtual HRESULT get_Description(BSTR* description) = 0;

 protected:
  ~Error() = default;
};

class Errors : public IUnknown {
 public:
  virtual HRESULT get_Count(int32_t* count) = 0;
  // The error at `index` (from 0) with a reference added;
  // adErrItemNotFound when there is none.
  virtual HRESULT get_Item(const VARIANT& index, Error** error) = 0;

 protected:
  ~Errors() = default;
};

}  // namespace Toveld
