#include "crawlers/schedule/CrawlScheduleJobs.h"

#include "crawlers/schedule/ScheduledCrawlTrigger.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/ThreadInfo.h"

namespace Toveld {
namespace {

int32_t AddJob(Scheduler& scheduler, const CrawlSchedule& schedule, const WString& collectionName,
               const WString& crawlerName) {
  ScheduledJob job;
  job.kind = schedule.type;
  job.param = schedule.param;
  job.hour = schedule.hour;
  job.minute = schedule.minute;
  job.work = MakeThreadInfo(&ScheduledCrawlTrigger, collectionName, crawlerName);
  return scheduler.AddJob(job);
}

}  // namespace

bool IsRunnableCrawlSchedule(int32_t type, int32_t param) {
  if (type == kScheduleEveryMinutes) return param >= 1;
  return type >= kScheduleDaily && type <= kScheduleMonthly;
}

void RequireRunnableCrawlSchedule(int32_t type, int32_t param) {
  if (!IsRunnableCrawlSchedule(type, param)) throw ServerRuntimeError(kErrorBadCrawlSchedule, type, param);
}

int32_t AddCrawlScheduleJob(Scheduler& scheduler, const CrawlSchedule& schedule, const WString& collectionName,
                            const WString& crawlerName) {
  RequireRunnableCrawlSchedule(schedule.type, schedule.param);
  return AddJob(scheduler, schedule, collectionName, crawlerName);
}

int32_t RestoreCrawlScheduleJob(Scheduler& scheduler, const CrawlSchedule& schedule,
                                const WString& collectionName, const WString& crawlerName) {
  if (!IsRunnableCrawlSchedule(schedule.type, schedule.param)) {
    OutputToLog(1, "Crawler %ls keeps a schedule of type %d with parameter %d that cannot run; it will not start crawls",
                crawlerName, schedule.type, schedule.param);
    return kNoScheduleJob;
  }
  return AddJob(scheduler, schedule, collectionName, crawlerName);
}

}  // namespace Toveld
