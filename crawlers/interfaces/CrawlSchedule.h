// CrawlSchedule: one timed crawl of a crawler. The first four fields are
// what a client gave and what the crawler keeps; `scheduleId` names the
// scheduler's job and is new after every load.
#pragma once

#include <cstdint>

namespace Toveld {

// Schedule types.
inline constexpr int32_t kScheduleDaily = 0;
// `param`: the day of the week, 0 Sunday to 6 Saturday.
inline constexpr int32_t kScheduleWeekly = 1;
// `param`: the day of the month, 1 to 31.
inline constexpr int32_t kScheduleMonthly = 2;
// `param`: every that many minutes, the first run at once; no time of day.
inline constexpr int32_t kScheduleEveryMinutes = 3;

struct CrawlSchedule {
  int32_t type = kScheduleDaily;
  int32_t param = 0;
  // Local time of day, for the daily, weekly and monthly types.
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t scheduleId = 0;

  friend bool operator==(const CrawlSchedule&, const CrawlSchedule&) = default;
};

}  // namespace Toveld
