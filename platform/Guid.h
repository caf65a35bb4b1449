// Guid: the 16-byte identifiers of COM interfaces (IID), classes (CLSID)
// and property sets (FMTID).
#pragma once

#include <cstdint>

namespace Toveld {

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using REFIID = const IID&;
using CLSID = GUID;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;
using FMTID = GUID;
using REFFMTID = const FMTID&;

}  // namespace Toveld
