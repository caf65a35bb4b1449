// VariantTime: SYSTEMTIME, a calendar date and time of day, and its
// conversions to and from OLE Automation dates.
//
// Dates cover the years 100 to 9999; the fraction of a date is the time of
// day also before 1899-12-30 (-1.25 is 1899-12-29 06:00). Conversions
// agree with OleDateToTm: whole seconds, rounded to the nearest.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

#include "platform/automation/Variant.h"

namespace Toveld {

struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;      // 1-12
  uint16_t wDayOfWeek;  // 0 = Sunday
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};

// Fills `out` from `date` (milliseconds 0). Returns false (and leaves `out`
// as it was) outside the years 100 to 9999.
bool VariantTimeToSystemTime(DATE date, SYSTEMTIME* out);
// The date of `time` (its day of week and milliseconds ignored). Returns
// false for a year outside 100 to 9999, a month, day, hour, minute or
// second out of range.
bool SystemTimeToVariantTime(const SYSTEMTIME* time, DATE* out);

}  // namespace Toveld
