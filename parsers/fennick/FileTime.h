// FileTime: the Windows file-time count that parsed document properties
// carry.
#pragma once

#include <cstdint>

namespace Toveld {

// Seconds since 1970-01-01 of a count of 100-nanosecond intervals since
// 1601-01-01 (a FILETIME); earlier times give negative seconds.
int64_t FileTimeToTime(uint64_t fileTime);

}  // namespace Toveld
