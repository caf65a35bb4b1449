// Unknown: IUnknown, the root of every COM interface.
//
// An object counts its references: AddRef adds one, Release drops one and
// destroys the object with the last; both return the new count (for
// diagnostics only). QueryInterface stores in `*object` the object's face
// for `iid` with a reference added and answers S_OK, or stores null and
// answers E_NOINTERFACE. Objects are destroyed only through Release.
//
// Thread-safety: as each object states.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"

namespace Toveld {

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

}  // namespace Toveld
