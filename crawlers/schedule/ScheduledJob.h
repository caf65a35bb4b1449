// ScheduledJob: one job of the Scheduler: when it first runs and how often,
// and the work item each run starts.
#pragma once

#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/ThreadInfo.h"

namespace Toveld {

// Job kinds 0 to 3 are the crawl schedule types (CrawlSchedule.h).
inline constexpr int32_t kJobGivenTimes = 4;
// The interval of a job that is re-timed by the monthly rule (kind 2) or
// dropped after its run (any other kind).
inline constexpr int32_t kNoInterval = -1;

struct ScheduledJob {
  // 0 daily, 1 weekly, 2 monthly, 3 every `param` minutes, 4 the next run
  // time and interval as the caller gives them.
  int32_t kind = 0;
  // The day of the week (0 Sunday), the day of the month, or the minutes.
  int32_t param = 0;
  // Local time of day.
  int32_t hour = 0;
  int32_t minute = 0;
  // Seconds since 1970.
  int32_t nextRunTime = 0;
  // Seconds added to nextRunTime after each run, or kNoInterval.
  int32_t interval = 0;
  int32_t jobId = 0;
  // What each run starts on a thread of its own.
  Ref<ThreadInfoImplBase> work;
};

}  // namespace Toveld
