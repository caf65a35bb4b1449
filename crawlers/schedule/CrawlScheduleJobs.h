// CrawlScheduleJobs: how a crawler turns its schedules into Scheduler jobs
// whose work item is the ScheduledCrawlTrigger of its collection and name.
//
// Only the types 0 to 3 can run, and type 3 only every 1 minute or more: a
// job of any other type would have no interval, and one every 0 minutes
// would be due again at once after each run. The day of a weekly schedule
// is 0 (Sunday) to 6, of a monthly one 1 to 31, and the hour and minute of
// every schedule 0 to 23 and 0 to 59: the calendar would carry any other
// into another day or month than the one meant. A client's new schedule
// of another kind is refused; one read back from a crawler's file (written
// before such schedules were refused) is kept by the crawler but gets no
// job.
#pragma once

#include <cstdint>

#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/schedule/Scheduler.h"
#include "runtime/Text.h"

namespace Toveld {

// The id a schedule that has no job keeps.
inline constexpr int32_t kNoScheduleJob = -1;

// Raises 65 (type, param) for a type or an interval that cannot run, 91
// for a day, an hour or a minute outside its range.
void RequireRunnableCrawlSchedule(const CrawlSchedule& schedule);

// Registers the job of a new schedule of crawler `crawlerName` of
// collection `collectionName`; its id. Raises as RequireRunnableCrawl-
// Schedule, registering nothing, for a schedule that cannot run.
int32_t AddCrawlScheduleJob(Scheduler& scheduler, const CrawlSchedule& schedule, const WString& collectionName,
                            const WString& crawlerName);

// The same for a schedule read from the crawler's file; one that cannot run
// registers nothing, writes a level-1 line to the thread's log and gives
// kNoScheduleJob.
int32_t RestoreCrawlScheduleJob(Scheduler& scheduler, const CrawlSchedule& schedule,
                                const WString& collectionName, const WString& crawlerName);

// Has the job `jobId` start crawler `crawlerName` of the collection now
// named `collectionName`.
void RenameCrawlScheduleJob(Scheduler& scheduler, int32_t jobId, const WString& collectionName,
                            const WString& crawlerName);

}  // namespace Toveld
