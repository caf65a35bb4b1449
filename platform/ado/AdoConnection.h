// AdoConnection: Connection, a session with a database through which
// statements are run; the failures of its calls are listed in Errors.
// This is the interface only; a provider implements it.
//
// Thread-safety: none; a connection is used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/Unknown.h"
#include "platform/ado/AdoErrors.h"
#include "platform/ado/AdoRecordset.h"
#include "platform/automation/Variant.h"

namespace Toveld {

// {00000550-0000-0010-8000-00AA006D2EA4}
inline constexpr IID IID_Connection = {0x00000550, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4}};

class Connection : public IUnknown {
 public:
  // Connects with `connectionString`, `user` and `password`;
  // `options` is adOptionUnspecified.
  virtual HRESULT Open(BSTR connectionString, BSTR user, BSTR password, int32_t options) = 0;
  // Runs `commandText` (`options` adCmdText) and hands its rows out in
  // `*rows` (a reference the caller releases); `*recordsAffected` (may be
  // null) receives the count of rows changed as VT_I4.
  virtual HRESULT Execute(BSTR commandText, VARIANT* recordsAffected, int32_t options, Recordset** rows) = 0;
  // The failures of the last call, with a reference added.
  virtual HRESULT get_Errors(Errors** errors) = 0;
  virtual HRESULT Close() = 0;

 protected:
  ~Connection() = default;
};

}  // namespace Toveld
