/*
 * Checks crawl schedules and turns them into scheduler jobs. New and restored schedules pass the
 * same check, but a new one lets the error out while a restored one logs it and gets no job. The
 * work item refers to its crawler by collection and crawler name, so a change of either name needs
 * RenameCrawlScheduleJob.
 */
#include "crawlers/schedule/CrawlScheduleJobs.h"

#include "crawlers/schedule/ScheduledCrawlTrigger.h"
#include "runtime/ClientText.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/ThreadInfo.h"

namespace Toveld {
namespace {

int32_t AddJob(Scheduler& scheduler, const CrawlSchedule& schedule, const WString& collectionName,
               const WString& crawlerName) {
  // The next run time and interval are not set here; they follow from these four values, as
  // ComputeFirstRun shows.
  ScheduledJob job;
  job.kind = schedule.type;
  job.param = schedule.param;
  job.hour = schedule.hour;
  job.minute = schedule.minute;
  job.work = MakeThreadInfo(&ScheduledCrawlTrigger, collectionName, crawlerName);
  return scheduler.AddJob(job);
}

}  // namespace

void RequireRunnableCrawlSchedule(const CrawlSchedule& schedule) {
  const int32_t type = schedule.type;
  // The parameter counts minutes for one kind only, so an interval of 0 fails here, while a daily
  // schedule passes with any parameter. The range test relies on the calendar kinds having
  // consecutive numbers.
  const bool runnable = type == kScheduleEveryMinutes ? schedule.param >= 1
                                                      : type >= kScheduleDaily && type <= kScheduleMonthly;
  if (!runnable) throw ServerRuntimeError(kErrorBadCrawlSchedule, type, schedule.param);
  if (type == kScheduleWeekly) RequireInRange(u"day of the week of the schedule", schedule.param, 0, 6);
  if (type == kScheduleMonthly) RequireInRange(u"day of the month of the schedule", schedule.param, 1, 31);
  // Checked for every kind, so an every-10-minutes schedule with hour 24 is refused too.
  RequireInRange(u"hour of the schedule", schedule.hour, 0, 23);
  RequireInRange(u"minute of the schedule", schedule.minute, 0, 59);
}

int32_t AddCrawlScheduleJob(Scheduler& scheduler, const CrawlSchedule& schedule, const WString& collectionName,
                            const WString& crawlerName) {
  RequireRunnableCrawlSchedule(schedule);
  return AddJob(scheduler, schedule, collectionName, crawlerName);
}

int32_t RestoreCrawlScheduleJob(Scheduler& scheduler, const CrawlSchedule& schedule,
                                const WString& collectionName, const WString& crawlerName) {
  try {
    // Only the check stands inside the try; an error from adding the job itself goes to the
    // caller.
    RequireRunnableCrawlSchedule(schedule);
  } catch (const ServerRuntimeError& e) {
    OutputToLog(1, "Crawler %ls keeps a schedule that cannot run; it will not start crawls: %ls", crawlerName,
                e.message);
    return kNoScheduleJob;
  }
  return AddJob(scheduler, schedule, collectionName, crawlerName);
}

void RenameCrawlScheduleJob(Scheduler& scheduler, int32_t jobId, const WString& collectionName,
                            const WString& crawlerName) {
  scheduler.ReplaceWork(jobId, MakeThreadInfo(&ScheduledCrawlTrigger, collectionName, crawlerName));
}

}  // namespace Toveld
