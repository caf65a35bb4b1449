// TimeOfDayAwayFromNow: an hour and minute of local time that a test can give
// a crawl schedule (daily, weekly or monthly, on any day) without the
// schedule falling due while the test runs, at whatever time of day the
// test runs. A schedule whose time is the current minute starts its crawl
// at once, so a fixed time in a test starts a real crawl in the one minute
// of the day it names.
#pragma once

#include <cstdint>

namespace Toveld::Testing {

struct TimeOfDay {
  int32_t hour;
  int32_t minute;
};

// The local time twelve hours from now.
TimeOfDay TimeOfDayAwayFromNow();

}  // namespace Toveld::Testing
