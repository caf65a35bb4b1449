// The crawler base's schedules and the scheduled crawl they start.
#include <gtest/gtest.h>

#include "crawlers/schedule/CrawlScheduleJobs.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/crawlers/base/TestCrawler.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TimeOfDayAwayFromNow.h"

namespace Toveld::Testing {
namespace {

// Adds, removes and lists a crawler's schedules, and checks the next scheduled time and whether a
// change is saved. The ids returned on adding are the handles for removal, and the list keeps the
// order of adding.
class CrawlerSchedulesTest : public ::testing::Test {
 protected:
  ScopedServerTree server;
  TempFolder folder;
  TestCrawlerCollection collection{folder.WidePath()};
  Ref<TestCrawler> crawler = TestCrawler::Create(collection, u"web");
};

TEST_F(CrawlerSchedulesTest, RemovingTheSecondOfThreeKeepsTheOthersInOrder) {
  EXPECT_EQ(crawler->GetNextScheduledTime(), 0);
  // Holds a dummy entry so that the exact comparison below also shows that GetScheduledTimes
  // replaces the vector's contents.
  std::vector<CrawlSchedule> schedules = {{9, 9, 9, 9, 9}};
  const auto [hour, minute] = TimeOfDayAwayFromNow();
  const int32_t first = crawler->AddCrawlSchedule(0, 0, hour, minute);
  const int32_t second = crawler->AddCrawlSchedule(1, 2, hour, minute);
  const int32_t third = crawler->AddCrawlSchedule(2, 5, hour, minute);
  EXPECT_GT(crawler->GetNextScheduledTime(), 0);
  EXPECT_TRUE(crawler->RemoveCrawlSchedule(second));
  crawler->GetScheduledTimes(schedules);
  EXPECT_EQ(schedules, (std::vector<CrawlSchedule>{{0, 0, hour, minute, first}, {2, 5, hour, minute, third}}));

  // An unknown id saves nothing: the file stays away.
  collection.directory->DeleteFile(u"web.crawler");
  // With the file deleted first, a save would bring it back, so its absence proves that none took
  // place.
  EXPECT_FALSE(crawler->RemoveCrawlSchedule(second));
  EXPECT_FALSE(collection.directory->FileExists(u"web.crawler"));

  // Type 3 with param 0 is refused by an exception.
  EXPECT_THROW(crawler->AddCrawlSchedule(3, 0, 0, 0), ServerRuntimeError);
  crawler->RemoveAllSchedules();
  crawler->GetScheduledTimes(schedules);
  EXPECT_TRUE(schedules.empty());
  // A next scheduled time of 0 means that there is no schedule, as at the start.
  EXPECT_EQ(crawler->GetNextScheduledTime(), 0);
}

}  // namespace
}  // namespace Toveld::Testing
