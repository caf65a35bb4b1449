// A crawler of the crawler base inside a local collection: a due schedule
// starts it, and deleting the crawler, deleting the collection or
// destroying the collection ends its crawl first, as making the collection
// read-only or disabling it stops it first.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "crawlers/schedule/ScheduledCrawlTrigger.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/crawlers/base/TestCrawler.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

class CrawlerInCollectionTest : public CollectionFixture {
 protected:
  void SetUp() override {
    collection = Open(u"News");
    crawler = MakeRef<TestCrawler>(collection.get());
    const CrawlerSettings settings(u"web");
    crawler->InitializeCrawler(&settings);
    collection->AddCrawler(crawler);
  }
  void TearDown() override {
    crawler = nullptr;
    collection = nullptr;
  }

  ScheduledCollectionLookupScope lookup{[this](const WString& name) -> Ref<Collection> {
    if (name != u"News") throw ServerRuntimeError(kErrorNoSuchCollection, name);
    return collection;
  }};
  Ref<CollectionImpl> collection;
  Ref<TestCrawler> crawler;
};

TEST_F(CrawlerInCollectionTest, ADueScheduleStartsASmartRecrawl) {
  // Every minute, the first run at once.
  crawler->AddCrawlSchedule(3, 1, 0, 0);
  EXPECT_TRUE(crawler->Step());
  EXPECT_TRUE(crawler->lastSmartRecrawl);
  crawler->RemoveAllSchedules();
  crawler->Stop();
  EXPECT_FALSE(crawler->Step());
  EXPECT_TRUE(crawler->WaitStopped());
}

TEST_F(CrawlerInCollectionTest, DestroyingTheCollectionEndsARunningCrawlFirst) {
  crawler->freeRunning = true;
  crawler->Start(false);
  collection = nullptr;
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_TRUE(crawler->WaitStopped());
  // The crawler outlives the collection but starts no crawl on it: it is
  // no crawler of any collection.
  EXPECT_EQ(ErrorCodeOf([&] { crawler->Start(false); }), kErrorNoSuchCrawler);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
}

TEST_F(CrawlerInCollectionTest, DeletingARunningCrawlerEndsItsCrawlFirst) {
  crawler->freeRunning = true;
  crawler->Start(false);
  collection->DeleteCrawler(u"web");
  const CrawlerStatus status = crawler->GetStatus();
  // Ends a crawl the old way, should the deletion not have done it.
  crawler->Stop();
  EXPECT_EQ(status, CRAWLER_STOPPED);
  EXPECT_TRUE(crawler->WaitStopped());
  EXPECT_TRUE(collection->GetCrawlerNames().empty());
  // The deleted crawler starts no crawl on the collection any more: it is
  // no crawler of it.
  EXPECT_EQ(ErrorCodeOf([&] { crawler->Start(false); }), kErrorNoSuchCrawler);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(crawler->crawls, 1);
}

// Deleting the collection, while another holder keeps it, ends the running
// crawl for good and waits for its thread: nothing of it runs on the
// deleted collection afterwards.
TEST_F(CrawlerInCollectionTest, DeletingTheCollectionEndsItsCrawlsForGoodAndWaitsForTheirThreads) {
  crawler->freeRunning = true;
  crawler->Start(false);
  const Ref<CollectionImpl> holder = collection;
  collection->DeleteCollection();
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_TRUE(crawler->WaitForCrawlThreads(std::chrono::steady_clock::now()));
  EXPECT_EQ(ErrorCodeOf([&] { crawler->Start(false); }), kErrorNoSuchCrawler);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(crawler->crawls, 1);
  EXPECT_TRUE(crawler->WaitStopped());
}

// Making the collection read-only or disabling it stops its crawls and
// waits for them; meanwhile no crawl starts, so that none runs into the
// change.
TEST_F(CrawlerInCollectionTest, NoCrawlStartsWhileTheCollectionStopsItsCrawls) {
  const struct {
    const char* change;
    std::function<void()> make;
    std::function<void()> undo;
    int32_t refusal;
  } changes[] = {
      {"read-only", [&] { collection->SetReadOnly(true); }, [&] { collection->SetReadOnly(false); },
       kErrorCollectionReadOnly},
      {"disabled", [&] { collection->DisableCollection(); }, [&] { collection->EnableCollection(); },
       kErrorCollectionDisabled},
  };
  Ref<TestCrawler> other = MakeRef<TestCrawler>(collection.get());
  const CrawlerSettings settings(u"other");
  other->InitializeCrawler(&settings);
  collection->AddCrawler(other);
  other->freeRunning = true;
  crawler->freeRunning = true;
  crawler->holdTail = true;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    crawler->Start(false);
    std::thread change(c.make);
    // Stopped by the change, which waits while the crawl still finishes.
    ASSERT_TRUE(crawler->tailReached.Wait(TestCrawler::kLongWaitMs));
    EXPECT_EQ(ErrorCodeOf([&] { other->Start(false); }), c.refusal);
    EXPECT_EQ(other->GetStatus(), CRAWLER_STOPPED);
    crawler->tailRelease.Set();
    change.join();
    EXPECT_TRUE(crawler->WaitStopped());
    c.undo();
  }
  // Once the change is made and undone, crawls start again.
  other->Start(false);
  EXPECT_EQ(other->GetStatus(), CRAWLER_RUNNING);
  other->Stop();
  EXPECT_TRUE(other->WaitStopped());
}

TEST_F(CrawlerInCollectionTest, DestroyingTheCollectionResumesAPausedCrawlToEndIt) {
  crawler->freeRunning = true;
  crawler->Start(false);
  crawler->Pause();
  collection = nullptr;
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_TRUE(crawler->WaitStopped());
}

}  // namespace
}  // namespace Toveld::Testing
