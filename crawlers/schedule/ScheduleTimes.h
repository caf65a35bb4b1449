// ScheduleTimes: the calendar rules of the Scheduler, in local time (the
// process's TZ), as pure functions of the current time.
//
// First run of a job added at `now`:
//  - daily: today at hour:minute, tomorrow when that is already past;
//    the seconds are those of now; every 86400 s after.
//  - weekly: day `param` (0 Sunday) of this week at hour:minute:00, next
//    week when that is already past; every 604800 s after.
//  - monthly: day `param` of this month at hour:minute, the seconds those
//    of now, next month when that is already past; a day beyond the
//    month's end carries into the next month (April 31 is May 1). After
//    each run the job moves to the same local time one month later.
//  - every N minutes: at once, then every N × 60 s.
// A time of day equal to the current minute counts as not past: the job
// runs at once. Wall-clock times are those of the day they fall on, so a
// change to or from daylight saving time between now and the run does not
// shift them.
#pragma once

#include <cstdint>
#include <ctime>

#include "crawlers/schedule/ScheduledJob.h"

namespace Toveld {

// Sets job.nextRunTime and job.interval for kinds 0 to 3; other kinds keep
// what they hold.
void ComputeFirstRun(ScheduledJob& job, time_t now);

// The same local day of the month, hour, minute and second as `previous`,
// one month later (carrying as above).
int32_t NextMonthlyRun(int32_t previous);

}  // namespace Toveld
