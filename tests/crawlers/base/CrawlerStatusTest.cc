// The crawler base's status machine and crawl thread, over a scripted crawl.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "crawlers/schedule/CrawlScheduleJobs.h"
#include "tests/crawlers/base/TestCrawler.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {
namespace {

// A step that blocks is given this long before the test calls it blocked.
constexpr uint32_t kBlockedMs = 100;

class CrawlerStatusTest : public ::testing::Test {
 protected:
  // True when a level-1 line of the collection's log begins with `prefix`.
  bool Logged(const std::string& prefix) {
    for (const CapturingLogSink::Line& line : collection.log.Lines()) {
      if (line.level == 1 && line.text.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  ScopedServerTree server;
  TempFolder folder;
  TestCrawlerCollection collection{folder.WidePath()};
  Ref<TestCrawler> crawler = TestCrawler::Create(collection, u"web");
};

TEST_F(CrawlerStatusTest, TransitionsActOnlyFromTheirState) {
  // Nothing but Start acts on a stopped crawler.
  crawler->Stop();
  crawler->Pause();
  crawler->Resume();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);

  crawler->Start(true);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_RUNNING);
  crawler->Start(false);
  crawler->Resume();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_RUNNING);
  EXPECT_TRUE(crawler->Step());
  crawler->Pause();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_PAUSED);
  crawler->Start(false);
  crawler->Pause();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_PAUSED);
  crawler->Resume();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_RUNNING);
  crawler->Stop();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPING);
  crawler->Start(false);
  crawler->Pause();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPING);
  EXPECT_FALSE(crawler->Step());
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(crawler->crawls, 1);
  EXPECT_TRUE(crawler->lastSmartRecrawl);
  // A stopped crawl flushes what it added, and does not optimize; the use
  // is given back.
  EXPECT_EQ(collection.optimizes, 0);
  EXPECT_EQ(collection.flushes, 1);
  EXPECT_EQ(collection.acquires, 1);
  EXPECT_EQ(collection.releases, 1);
  // It did not run to its end: the last crawl time stays.
  EXPECT_EQ(crawler->GetLastCrawlTime(), 0);
}

TEST_F(CrawlerStatusTest, ConcurrentStartsStartOneThread) {
  std::thread first([&] { crawler->Start(false); });
  std::thread second([&] { crawler->Start(false); });
  first.join();
  second.join();
  crawler->Stop();
  EXPECT_FALSE(crawler->Step());
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(crawler->crawls, 1);
  EXPECT_EQ(crawler->threadsEnded, 1);
}

TEST_F(CrawlerStatusTest, APausedCrawlBlocksUntilResumedAndIgnoresStop) {
  crawler->Start(false);
  crawler->Pause();
  crawler->Stop();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_PAUSED);
  crawler->Ask();
  EXPECT_FALSE(crawler->Answer(kBlockedMs));
  crawler->Resume();
  EXPECT_TRUE(crawler->Answer());
  // Pause, Resume, Pause: the second Pause blocks the crawl again.
  crawler->Pause();
  crawler->Resume();
  crawler->Pause();
  crawler->Ask();
  EXPECT_FALSE(crawler->Answer(kBlockedMs));
  crawler->Resume();
  EXPECT_TRUE(crawler->Answer());
  crawler->Stop();
  EXPECT_FALSE(crawler->Step());
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
}

TEST_F(CrawlerStatusTest, ACrawlThatRunsOutOfWorkOptimizesOrFlushes) {
  crawler->freeRunning = true;
  crawler->unitsOfWork = 3;
  crawler->Start(false);
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(collection.optimizes, 1);
  crawler->SetOptimizeAfterCrawl(false);
  crawler->Start(false);
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(collection.optimizes, 1);
  EXPECT_EQ(collection.flushes, 1);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
}

TEST_F(CrawlerStatusTest, FailedCrawlsEndStoppedAndCanStartAgain) {
  // The collection refuses the use.
  collection.refuseAcquire = true;
  crawler->Start(false);
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(crawler->crawls, 0);
  EXPECT_EQ(collection.releases, 0);
  EXPECT_TRUE(Logged("The crawl of web could not start: "));
  collection.refuseAcquire = false;

  // The crawl throws.
  crawler->crawlThrows = true;
  crawler->Start(false);
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(collection.releases, 1);
  EXPECT_TRUE(Logged("The crawl of web ended by an error: "));
  crawler->crawlThrows = false;

  // No thread can start.
  crawler->failThreadStart = true;
  crawler->Start(false);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_TRUE(collection.log.Has(1, "The crawl of web could not start: no thread could be started"));
  crawler->failThreadStart = false;

  crawler->Start(false);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_RUNNING);
  crawler->Stop();
  EXPECT_FALSE(crawler->Step());
  ASSERT_TRUE(crawler->WaitStopped());
}

TEST_F(CrawlerStatusTest, RemoveCrawledArticlesActsOnlyWhenStopped) {
  crawler->Start(false);
  crawler->RemoveCrawledArticles();
  EXPECT_TRUE(collection.Removals().empty());
  crawler->Stop();
  EXPECT_FALSE(crawler->Step());
  ASSERT_TRUE(crawler->WaitStopped());
  crawler->freeRunning = true;
  crawler->unitsOfWork = 1;
  crawler->Start(false);
  ASSERT_TRUE(crawler->WaitStopped());
  ASSERT_GT(crawler->GetLastCrawlTime(), 0);
  EXPECT_FALSE(crawler->GetDocumentsRemoved());

  crawler->RemoveCrawledArticles();
  EXPECT_EQ(crawler->GetLastCrawlTime(), 0);
  EXPECT_EQ(crawler->crawlStateRemovals, 1);
  EXPECT_EQ(collection.Removals(), (std::vector<std::pair<WString, WString>>{{u"__crawler", u"web"}}));
  EXPECT_TRUE(TestCrawler::Load(collection, u"web")->GetDocumentsRemoved());
}

// A crawl reports stopped before its thread has written the last crawl
// time: a removal or a start in that window waits for the thread, so the
// removal's last crawl time of 0 is not overwritten and two crawl threads
// never run at once.
TEST_F(CrawlerStatusTest, RemovalAndStartWaitForAStoppedCrawlsThreadToFinish) {
  crawler->holdTail = true;
  crawler->Start(false);
  crawler->Stop();
  EXPECT_FALSE(crawler->Step());
  ASSERT_TRUE(crawler->tailReached.Wait(TestCrawler::kLongWaitMs));
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  std::thread remover([this] { crawler->RemoveCrawledArticles(); });
  // Gives the removal the chance to run early, as it did before it waited.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  crawler->tailRelease.Set();
  remover.join();
  EXPECT_EQ(crawler->GetLastCrawlTime(), 0);
  ASSERT_TRUE(crawler->WaitStopped());

  crawler->Start(false);
  crawler->Stop();
  EXPECT_FALSE(crawler->Step());
  ASSERT_TRUE(crawler->tailReached.Wait(TestCrawler::kLongWaitMs));
  std::thread starter([this] { crawler->Start(false); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(crawler->crawls, 2);
  crawler->tailRelease.Set();
  starter.join();
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_RUNNING);
  crawler->holdTail = false;
  crawler->Stop();
  EXPECT_FALSE(crawler->Step());
  ASSERT_TRUE(crawler->WaitStopped());
  EXPECT_EQ(crawler->crawls, 3);
  EXPECT_EQ(crawler->threadsEnded, 3);
}

}  // namespace
}  // namespace Toveld::Testing
