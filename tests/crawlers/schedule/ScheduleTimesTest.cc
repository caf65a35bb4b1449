// The scheduler's calendar rules, in UTC and in a zone with daylight saving
// time, at fixed clock times.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "crawlers/schedule/ScheduleTimes.h"

namespace Toveld {
namespace {

// Central European time with its summer time, spelled out so that no zone
// database is needed.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets TZ for the lifetime of the scope.
class ZoneScope {
 public:
  // Copies the old value before setting the new one, since setenv may invalidate the text getenv
  // returned; tzset then makes the C library's time functions take up the zone.
  explicit ZoneScope(const char* zone) {
    if (const char* old = getenv("TZ")) previous_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Empty when TZ was not set before; the destructor then removes the variable instead of setting
  // it.
  std::optional<std::string> previous_;
};

// Seconds since 1970 of a local time (in the zone in force).
time_t Local(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Minus one leaves it to mktime to find out whether summer time holds, so the same call works in
  // both zones: 15 April 2024 is two hours ahead of UTC in the Berlin zone and level with it in
  // UTC0.
  t.tm_isdst = -1;
  return mktime(&t);
}

// A job's schedule, the time it is computed at and the first run expected. The run has a month of
// its own because it can fall after April: on 15 April at 12:00:07, day 10 is past, so the run is
// 10 May at 06:00:07. An interval of -1 goes with monthly jobs, whose steps have no fixed length
// in seconds.
struct FirstRunCase {
  const char* what;
  int32_t kind, param, hour, minute;
  int nowDay, nowHour, nowMinute, nowSecond;  // in April 2024
  int runMonth, runDay, runHour, runMinute, runSecond;
  int32_t interval;
};

// 15 April 2024 is a Monday (weekday 1); summer time runs all month.
constexpr FirstRunCase kFirstRuns[] = {
    {"daily, time past: tomorrow, seconds of now", kScheduleDaily, 0, 0, 0, 15, 23, 59, 30, 4, 16, 0, 0, 30, 86400},
    {"daily, time ahead: today", kScheduleDaily, 0, 18, 5, 15, 9, 0, 10, 4, 15, 18, 5, 10, 86400},
    {"daily, the current minute: at once", kScheduleDaily, 0, 9, 30, 15, 9, 30, 20, 4, 15, 9, 30, 20, 86400},
    {"weekly, today two minutes ahead", kScheduleWeekly, 1, 10, 2, 15, 10, 0, 0, 4, 15, 10, 2, 0, 604800},
    {"weekly, today two minutes past: next week", kScheduleWeekly, 1, 9, 58, 15, 10, 0, 0, 4, 22, 9, 58, 0, 604800},
    {"weekly, the current minute: its start", kScheduleWeekly, 1, 10, 0, 15, 10, 0, 45, 4, 15, 10, 0, 0, 604800},
    {"weekly, a later weekday", kScheduleWeekly, 5, 8, 0, 15, 10, 0, 0, 4, 19, 8, 0, 0, 604800},
    {"weekly, an earlier weekday: next week", kScheduleWeekly, 0, 8, 0, 15, 10, 0, 0, 4, 21, 8, 0, 0, 604800},
    {"monthly, day 31 of April carries to 1 May", kScheduleMonthly, 31, 6, 0, 15, 12, 0, 7, 5, 1, 6, 0, 7, -1},
    {"monthly, day past: next month", kScheduleMonthly, 10, 6, 0, 15, 12, 0, 7, 5, 10, 6, 0, 7, -1},
    {"monthly, today, the current minute: at once", kScheduleMonthly, 15, 12, 0, 15, 12, 0, 7, 4, 15, 12, 0, 7, -1},
    {"every 5 minutes: at once", kScheduleEveryMinutes, 5, 0, 0, 15, 12, 34, 56, 4, 15, 12, 34, 56, 300},
};

TEST(ScheduleTimesTest, FirstRunInUtcAndInADaylightSavingZone) {
  for (const char* zone : {"UTC0", kBerlin}) {
    // Must be in force before the Local calls below, as both the clock time and the expected run
    // are read in the current zone.
    ZoneScope scope(zone);
    for (const FirstRunCase& c : kFirstRuns) {
      SCOPED_TRACE(std::string(zone) + ": " + c.what);
      ScheduledJob job;
      job.kind = c.kind;
      job.param = c.param;
      job.hour = c.hour;
      job.minute = c.minute;
      // Daily and monthly runs take over the seconds of the clock time, weekly ones start at
      // second 0. So at 10:00:45 a weekly job for 10:00 gets 10:00:00, a moment already past, and
      // not next week.
      ComputeFirstRun(job, Local(2024, 4, c.nowDay, c.nowHour, c.nowMinute, c.nowSecond));
      EXPECT_EQ(job.nextRunTime, Local(2024, c.runMonth, c.runDay, c.runHour, c.runMinute, c.runSecond));
      EXPECT_EQ(job.interval, c.interval);
    }
  }
}

TEST(ScheduleTimesTest, MonthlyRunsMoveOneMonthOnAtTheSameLocalTime) {
  for (const char* zone : {"UTC0", kBerlin}) {
    ZoneScope scope(zone);
    SCOPED_TRACE(zone);
    // May has 31 days, so this step is 2678400 seconds; a fixed interval could not serve every
    // month.
    EXPECT_EQ(NextMonthlyRun(static_cast<int32_t>(Local(2024, 5, 1, 6, 0, 7))), Local(2024, 6, 1, 6, 0, 7));
    // Across the change to summer time the wall-clock time stays.
    EXPECT_EQ(NextMonthlyRun(static_cast<int32_t>(Local(2024, 2, 20, 6, 0, 0))), Local(2024, 3, 20, 6, 0, 0));
  }
}

TEST(ScheduleTimesTest, ADailyRunAcrossTheChangeToSummerTimeKeepsItsWallClockTime) {
  ZoneScope scope(kBerlin);
  ScheduledJob job;
  job.kind = kScheduleDaily;
  job.hour = 6;
  // 30 March 2024, 23:00 winter time; summer time begins that night.
  ComputeFirstRun(job, Local(2024, 3, 30, 23, 0, 0));
  EXPECT_EQ(job.nextRunTime, Local(2024, 3, 31, 6, 0, 0));
  // The clock moves on seven hours from 23:00 to 06:00, but one of them is skipped in the night,
  // so only six pass.
  EXPECT_EQ(job.nextRunTime - Local(2024, 3, 30, 23, 0, 0), 6 * 3600);
}

// The clock stands at 5000, well past 1234, and still neither the run time nor the zero interval
// of a job of kind 4 is changed.
TEST(ScheduleTimesTest, CallerTimedJobsKeepTheirTimes) {
  ScheduledJob job;
  job.kind = 4;
  job.nextRunTime = 1234;
  job.interval = 0;
  ComputeFirstRun(job, 5000);
  EXPECT_EQ(job.nextRunTime, 1234);
  EXPECT_EQ(job.interval, 0);
}

// Each type's layout places every statistic it keeps at its own index and
// fills its array.
TEST(CrawlStatisticsTest, LayoutsFillTheirArraysWithoutOverlap) {
  for (const CrawlStatisticsLayout& layout :
       {kJavaCrawlStatistics, kDatabaseCrawlStatistics, kWebCrawlStatistics, kDirectoryCrawlStatistics}) {
    SCOPED_TRACE(layout.count);
    // A statistic added to the layout must be listed here too, or its index stays '-' and the
    // comparison after the loop fails.
    const int8_t entries[] = {layout.startTime,          layout.endTime,         layout.newDocuments,
                              layout.unchangedDocuments, layout.changedDocuments, layout.deletedDocuments,
                              layout.processedFiles,     layout.seenFiles,       layout.duplicateDocuments,
                              layout.rejectedUrls,       layout.errors,          layout.warnings,
                              layout.directories,        layout.parsingErrors};
    // One character for each index, '-' while free and 'x' once taken: three indexes with only 0
    // and 1 used would end as "xx-".
    std::string seen(static_cast<size_t>(layout.count), '-');
    for (int8_t entry : entries) {
      if (entry == CrawlStatisticsLayout::kNoEntry) continue;
      // Ends the test at once when it fails, because the entry is used as an index into the string
      // next.
      ASSERT_LT(entry, layout.count);
      EXPECT_EQ(seen[static_cast<size_t>(entry)], '-') << "index " << int{entry} << " used twice";
      seen[static_cast<size_t>(entry)] = 'x';
    }
    EXPECT_EQ(seen, std::string(seen.size(), 'x'));
    EXPECT_EQ(layout.startTime, 0);
    EXPECT_EQ(layout.endTime, 1);
    EXPECT_LE(layout.count, kMaxCrawlStatistics);
  }
}

}  // namespace
}  // namespace Toveld
