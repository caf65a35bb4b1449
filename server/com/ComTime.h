// ComTime: the server's times (signed 32-bit seconds since 1970-01-01 UTC)
// as OLE Automation dates and back, through the local time zone.
//
// TimeToDate: 0.0 for a time of 0 or less; otherwise the date of the local
// time (daylight saving applied), in whole seconds.
// DateToTime: the date read as local standard time (daylight flag 0), so a
// summer date maps to one hour after the time TimeToDate came from; -1 for
// a date that is no 32-bit time after 1970 (before 1970, after 19 January
// 2038, or no date at all).
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

namespace Toveld {

double TimeToDate(int32_t time);
int32_t DateToTime(double date);

}  // namespace Toveld
