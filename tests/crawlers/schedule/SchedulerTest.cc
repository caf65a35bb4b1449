// The scheduler's thread, job ids and the crawl schedules it refuses.
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "crawlers/schedule/CrawlScheduleJobs.h"
#include "crawlers/schedule/ScheduledCrawlTrigger.h"
#include "crawlers/schedule/Scheduler.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

// A work item that counts its runs.
class CountingWork final : public ThreadInfoImplBase {
 public:
  void Run() override { ++runs; }
  std::atomic<int> runs{0};
};

int64_t Now() { return static_cast<int64_t>(time(nullptr)); }

// Waits (up to a generous bound, so a fault fails instead of hanging) until
// `done` holds.
template <typename Predicate>
bool Eventually(Predicate done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

ScheduledJob GivenTimes(int64_t next, int32_t interval, Ref<ThreadInfoImplBase> work = {}) {
  ScheduledJob job;
  job.kind = kJobGivenTimes;
  job.nextRunTime = static_cast<int32_t>(next);
  job.interval = interval;
  job.work = std::move(work);
  return job;
}

TEST(SchedulerTest, IdsCountFromZeroAndAreNeverReused) {
  Scheduler scheduler;
  const int64_t far = Now() + 86400;
  ScheduledJob a = GivenTimes(far, 60), b = GivenTimes(far + 1, 60);
  EXPECT_EQ(scheduler.AddJob(a), 0);
  EXPECT_EQ(scheduler.AddJob(b), 1);
  EXPECT_EQ(b.jobId, 1);
  scheduler.RemoveJob(1);
  ScheduledJob c = GivenTimes(far + 2, 60);
  EXPECT_EQ(scheduler.AddJob(c), 2);
  EXPECT_EQ(scheduler.GetNextRunTime(0), far);
  EXPECT_EQ(scheduler.GetNextRunTime(2), far + 2);
  EXPECT_EQ(scheduler.GetNextRunTime(1), 0);
  EXPECT_EQ(scheduler.GetNextRunTime(7), 0);
  scheduler.RemoveJob(7);  // unknown: nothing happens
  EXPECT_EQ(scheduler.GetNextRunTime(0), far);
}

TEST(SchedulerTest, AnEveryMinutesJobRunsAtOnceThenMovesOnByItsInterval) {
  Scheduler scheduler;
  auto work = MakeRef<CountingWork>();
  ScheduledJob job;
  job.kind = kScheduleEveryMinutes;
  job.param = 5;
  job.work = work;
  const int64_t before = Now();
  const int32_t id = scheduler.AddJob(job);
  ASSERT_TRUE(Eventually([&] { return work->runs == 1; }));
  const int32_t next = scheduler.GetNextRunTime(id);
  EXPECT_GE(next, before + 300);
  EXPECT_LE(next, Now() + 300);
  EXPECT_EQ(next, job.nextRunTime + 300);
}

// A job without a usable interval runs once and is dropped: the jobs due
// after it still run, so the thread does not spin on it.
TEST(SchedulerTest, AJobWithoutIntervalRunsOnceAndIsDropped) {
  for (int32_t interval : {0, -5, -1}) {
    SCOPED_TRACE(interval);
    Scheduler scheduler;
    auto once = MakeRef<CountingWork>();
    auto marker = MakeRef<CountingWork>();
    const int64_t now = Now();
    ScheduledJob job = GivenTimes(now - 10, interval, once);
    const int32_t id = scheduler.AddJob(job);
    ScheduledJob after = GivenTimes(now - 5, -1, marker);
    scheduler.AddJob(after);
    // Each job runs on a thread of its own: the marker may end first.
    ASSERT_TRUE(Eventually([&] { return marker->runs == 1 && once->runs >= 1; }));
    EXPECT_EQ(once->runs, 1);
    EXPECT_EQ(scheduler.GetNextRunTime(id), 0);
  }
}

// A job far ahead makes the thread sleep past what 32 bits of milliseconds
// hold; removing it wakes the thread, which then looks at the next job.
TEST(SchedulerTest, RemovingTheAwaitedJobWakesTheThread) {
  std::atomic<int> clockReads{0};
  Scheduler scheduler([&] {
    ++clockReads;
    return Now();
  });
  ScheduledJob first = GivenTimes(Now() + 100 * 86400, 60);
  ScheduledJob second = GivenTimes(Now() + 200 * 86400, 60);
  scheduler.AddJob(second);
  const int32_t id = scheduler.AddJob(first);
  int reads = 0;
  ASSERT_TRUE(Eventually([&] {
    // Settled: the thread waits for the first job.
    reads = clockReads;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return reads == clockReads && reads >= 1;
  }));
  scheduler.RemoveJob(id);
  EXPECT_TRUE(Eventually([&] { return clockReads > reads; }));
}

// A crawl schedule of a collection renamed since starts the crawler of the
// collection under its new name from its next run on, at the times it had.
TEST(CrawlScheduleJobsTest, ARenamedJobStartsTheCrawlerOfTheNewName) {
  std::mutex lock;
  std::vector<WString> asked;
  ScheduledCollectionLookupScope lookup{[&](const WString& name) -> Ref<Collection> {
    std::lock_guard guard(lock);
    asked.push_back(name);
    throw ServerRuntimeError(kErrorNoSuchCollection, name);
  }};
  const auto askedFor = [&] {
    std::lock_guard guard(lock);
    return asked;
  };
  std::atomic<int64_t> now{Now()};
  Scheduler scheduler([&] { return now.load(); });
  // Every minute, the first run at once.
  const int32_t id = AddCrawlScheduleJob(scheduler, CrawlSchedule{3, 1, 0, 0, 0}, u"News", u"web");
  ASSERT_TRUE(Eventually([&] { return askedFor().size() == 1; }));
  const int32_t next = scheduler.GetNextRunTime(id);
  RenameCrawlScheduleJob(scheduler, id, u"Daily", u"web");
  EXPECT_EQ(scheduler.GetNextRunTime(id), next);
  now = next;
  // A change of the job set wakes the thread to look at the clock.
  ScheduledJob far = GivenTimes(next + 86400, 60);
  scheduler.AddJob(far);
  ASSERT_TRUE(Eventually([&] { return askedFor().size() == 2; }));
  EXPECT_EQ(askedFor(), (std::vector<WString>{u"News", u"Daily"}));
}

TEST(CrawlScheduleJobsTest, SchedulesThatCannotRunAreRefusedOrKeptWithoutAJob) {
  struct Case {
    int32_t type, param, hour, minute;
    int32_t refusal;  // 0: runnable
  };
  const Case cases[] = {
      {0, 0, 23, 0, 0},   {1, 6, 23, 0, 0},   {2, 31, 0, 59, 0},  {3, 1, 23, 0, 0},   {1, 0, 0, 0, 0},
      {2, 1, 23, 59, 0},  {3, 0, 23, 0, kErrorBadCrawlSchedule}, {3, -2, 23, 0, kErrorBadCrawlSchedule},
      {4, 0, 23, 0, kErrorBadCrawlSchedule}, {-1, 0, 23, 0, kErrorBadCrawlSchedule},
      // The calendar would carry these into another day, week or month.
      {0, 0, 24, 0, kErrorSettingOutOfRange}, {0, 0, -1, 0, kErrorSettingOutOfRange},
      {0, 0, 12, 60, kErrorSettingOutOfRange}, {3, 5, 0, -1, kErrorSettingOutOfRange},
      {1, 7, 12, 0, kErrorSettingOutOfRange}, {1, -1, 12, 0, kErrorSettingOutOfRange},
      {2, 0, 12, 0, kErrorSettingOutOfRange}, {2, 32, 12, 0, kErrorSettingOutOfRange},
  };
  // The every-minute schedule is due at once: its trigger finds no
  // collection, rather than starting the process's collection manager.
  ScheduledCollectionLookupScope noCollections{
      [](const WString& name) -> Ref<Collection> { throw ServerRuntimeError(kErrorNoSuchCollection, name); }};
  Scheduler scheduler;
  CapturingLogSink log;
  LogSinkScope sink(&log);
  int32_t expectedId = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.param << " at " << c.hour << ":" << c.minute);
    CrawlSchedule schedule{c.type, c.param, c.hour, c.minute, 0};
    if (c.refusal == 0) {
      EXPECT_EQ(AddCrawlScheduleJob(scheduler, schedule, u"News", u"web"), expectedId++);
      EXPECT_EQ(RestoreCrawlScheduleJob(scheduler, schedule, u"News", u"web"), expectedId++);
      continue;
    }
    WString message;
    EXPECT_EQ(ErrorCodeOf([&] { AddCrawlScheduleJob(scheduler, schedule, u"News", u"web"); }, &message), c.refusal);
    EXPECT_EQ(RestoreCrawlScheduleJob(scheduler, schedule, u"News", u"web"), kNoScheduleJob);
    EXPECT_TRUE(log.Has(1, "Crawler web keeps a schedule that cannot run; it will not start crawls: " +
                               ToUtf8String(message)));
  }
  // Refused schedules took no ids.
  ScheduledJob next = GivenTimes(Now() + 86400, 60);
  EXPECT_EQ(scheduler.AddJob(next), expectedId);
}

}  // namespace
}  // namespace Toveld::Testing
