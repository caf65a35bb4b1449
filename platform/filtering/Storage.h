// Storage: IStorage, a structured-storage file (a file holding named
// streams and property sets), its access modes and result codes.
//
// A storage offers its property sets through QueryInterface for
// IID_IPropertySetStorage (PropertyStorage.h).
//
// Thread-safety: a storage is used by one thread.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"
#include "platform/Unknown.h"

namespace Toveld {

// {0000000B-0000-0000-C000-000000000046}
inline constexpr IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Access and sharing modes (STGM) of opening a storage or a property set.
inline constexpr uint32_t STGM_READ = 0x0;
inline constexpr uint32_t STGM_WRITE = 0x1;
inline constexpr uint32_t STGM_READWRITE = 0x2;
inline constexpr uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr uint32_t STGM_SHARE_DENY_WRITE = 0x20;

// Result codes of storage operations.
inline constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002);
inline constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005);
// The file is not a structured storage.
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHResult(0x80030050);

class IStorage : public IUnknown {
 protected:
  ~IStorage() = default;
};

}  // namespace Toveld
