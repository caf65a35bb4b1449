// RegistryResults: the Win32 result codes and value types of the registry
// stand-in (RegistryKey.h, RegistryFile.h).
#pragma once

#include <cstdint>

namespace Toveld {

inline constexpr int32_t ERROR_SUCCESS = 0;
inline constexpr int32_t ERROR_FILE_NOT_FOUND = 2;  // no such key or value
inline constexpr int32_t ERROR_ACCESS_DENIED = 5;   // the key's access or the file forbids it
inline constexpr int32_t ERROR_MORE_DATA = 234;     // the value does not fit the caller's buffer
inline constexpr int32_t ERROR_BADDB = 1009;        // the registry file is damaged

inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;

}  // namespace Toveld
