#include "crawlers/schedule/ScheduleTimes.h"

#include <algorithm>
#include <climits>

#include "crawlers/interfaces/CrawlSchedule.h"

namespace Toveld {
namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t kWeek = 7 * kDay;

struct tm LocalTime(time_t t) {
  struct tm local {};
  localtime_r(&t, &local);
  return local;
}

// The broken-down time back to seconds, with the daylight saving state of
// the day it names rather than that of the day it came from.
int32_t ToTime(struct tm local) {
  local.tm_isdst = -1;
  return static_cast<int32_t>(mktime(&local));
}

// True when hour:minute of the job lies before the time of day of `t`.
bool TimeOfDayPast(const ScheduledJob& job, const struct tm& t) {
  return t.tm_hour > job.hour || (t.tm_hour == job.hour && t.tm_min > job.minute);
}

}  // namespace

void ComputeFirstRun(ScheduledJob& job, time_t now) {
  struct tm t = LocalTime(now);
  switch (job.kind) {
    case kScheduleDaily:
      if (TimeOfDayPast(job, t)) ++t.tm_mday;
      t.tm_hour = job.hour;
      t.tm_min = job.minute;
      job.nextRunTime = ToTime(t);
      job.interval = kDay;
      break;
    case kScheduleWeekly: {
      int32_t days = job.param - t.tm_wday;
      if (t.tm_wday > job.param || (t.tm_wday == job.param && TimeOfDayPast(job, t))) days += 7;
      t.tm_mday += days;
      t.tm_hour = job.hour;
      t.tm_min = job.minute;
      t.tm_sec = 0;
      job.nextRunTime = ToTime(t);
      job.interval = kWeek;
      break;
    }
    case kScheduleMonthly:
      if (t.tm_mday > job.param || (t.tm_mday == job.param && TimeOfDayPast(job, t))) ++t.tm_mon;
      t.tm_mday = job.param;
      t.tm_hour = job.hour;
      t.tm_min = job.minute;
      job.nextRunTime = ToTime(t);
      job.interval = kNoInterval;
      break;
    case kScheduleEveryMinutes: {
      job.interval = static_cast<int32_t>(std::clamp<int64_t>(int64_t{job.param} * 60, INT32_MIN, INT32_MAX));
      int64_t next = ToTime(t);
      if (next < now && job.interval > 0) next += (now - next + job.interval - 1) / job.interval * job.interval;
      job.nextRunTime = static_cast<int32_t>(next);
      break;
    }
    default:
      break;
  }
}

int32_t NextMonthlyRun(int32_t previous) {
  struct tm t = LocalTime(previous);
  ++t.tm_mon;
  return ToTime(t);
}

}  // namespace Toveld
