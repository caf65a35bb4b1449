// OleDate: OLE Automation dates (days since 1899-12-30 with the time of day
// as the fraction), as database drivers report date columns.
#pragma once

#include <ctime>

namespace Toveld {

// Fills `out` (year since 1900, month 0-11, day, hour, minute, second,
// tm_isdst = -1), rounded to the nearest second. Returns false outside the
// years 100 to 9999 (days -657434 to 2958465).
bool OleDateToTm(double date, struct tm& out);

}  // namespace Toveld
