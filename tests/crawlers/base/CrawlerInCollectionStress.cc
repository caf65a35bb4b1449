// A local collection that waits for one of its crawlers while other threads
// call it: a purge or a deletion waiting for a crawl that has reported
// stopped but whose thread still runs holds none of the collection's locks,
// so whatever that thread waits for may still save the collection's
// settings, and a crawler deleted meanwhile is passed over.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/base/TestCrawler.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TestThread.h"

namespace Toveld::Testing {
namespace {

class CrawlerInCollectionStress : public CollectionFixture {
 protected:
  Ref<TestCrawler> AddCrawler(const WString& name) {
    Ref<TestCrawler> crawler = MakeRef<TestCrawler>(collection.get());
    const CrawlerSettings settings(name);
    crawler->InitializeCrawler(&settings);
    collection->AddCrawler(crawler);
    return crawler;
  }

  // A crawl that runs out of work at once, reports stopped and then keeps
  // its thread until `tailRelease`, as a Java crawl does while it waits for
  // its crawler's lock: a removal of the crawler's documents waits for it.
  static void StartFinishingCrawl(TestCrawler& crawler) {
    crawler.freeRunning = true;
    crawler.unitsOfWork = 0;
    crawler.holdTail = true;
    crawler.Start(false);
    ASSERT_TRUE(crawler.tailReached.Wait(kTestWaitMs));
    ASSERT_EQ(crawler.GetStatus(), CRAWLER_STOPPED);
  }

  // What the held crawl waits for (a Java crawler's reinitialization, which
  // holds the lock the crawl needs) declares the crawler's attributes, which
  // saves the collection's settings, and then lets the crawl go on. False
  // when the declaration failed or could not get the settings lock: the
  // crawl is let go all the same, which ends the deadlock, so that the test
  // can end.
  bool ReinitializeHoldingTheCrawl(TestCrawler& crawler) {
    int32_t error = -1;
    TestThread reinitialize([&] {
      error = ErrorCodeOf([&] {
        collection->GetAttributeAndFieldManager()->AddAttributeExclusive(
            u"__crawler", u"__crawler", false, false, false, kAttributeString, false, crawler.GetName());
      });
      crawler.tailRelease.Set();
    });
    const bool declared = reinitialize.WaitDone();
    if (!declared) crawler.tailRelease.Set();
    return declared && error == kNoError;
  }

  Ref<CollectionImpl> collection = Open(u"News");
};

TEST_F(CrawlerInCollectionStress, APurgeWaitingForAFinishingCrawlLeavesTheSettingsToWhatTheCrawlWaitsFor) {
  Ref<TestCrawler> crawler = AddCrawler(u"web");
  Add(*collection, MakeDocument(u"Crawled text.", u"http://a/"));
  collection->Flush(false);
  StartFinishingCrawl(*crawler);

  int32_t purged = -1;
  TestThread purge([&] { purged = ErrorCodeOf([&] { collection->PurgeCollection(); }); });
  ASSERT_TRUE(crawler->waiter.WaitUntilBlocked());
  EXPECT_TRUE(ReinitializeHoldingTheCrawl(*crawler))
      << "the declaration waited for the settings lock that the waiting purge held";
  ASSERT_TRUE(purge.WaitDone());
  EXPECT_EQ(purged, kNoError);
  EXPECT_TRUE(crawler->WaitStopped());

  EXPECT_EQ(collection->GetNumberOfDocuments(99), 0);
  EXPECT_TRUE(crawler->GetDocumentsRemoved());
  EXPECT_EQ(crawler->GetLastCrawlTime(), 0);
  EXPECT_NE(collection->GetLastPurgeTime(), 0);
}

TEST_F(CrawlerInCollectionStress, ACrawlerDeletedWhileAPurgeWaitsForAnotherIsPassedOver) {
  Ref<TestCrawler> first = AddCrawler(u"a");
  Ref<TestCrawler> second = AddCrawler(u"b");
  StartFinishingCrawl(*first);

  int32_t purged = -1;
  TestThread purge([&] { purged = ErrorCodeOf([&] { collection->PurgeCollection(); }); });
  ASSERT_TRUE(first->waiter.WaitUntilBlocked());
  TestThread deletion([&] { collection->DeleteCrawler(u"b"); });
  const bool deleted = deletion.WaitDone();
  first->tailRelease.Set();
  EXPECT_TRUE(deleted) << "the deletion waited for the settings lock that the waiting purge held";
  ASSERT_TRUE(purge.WaitDone());
  EXPECT_EQ(purged, kNoError);
  EXPECT_TRUE(first->WaitStopped());

  EXPECT_EQ(collection->GetCrawlerNames(), std::vector<WString>{u"a"});
  EXPECT_TRUE(first->GetDocumentsRemoved());
  EXPECT_FALSE(second->GetDocumentsRemoved());
  EXPECT_NE(collection->GetLastPurgeTime(), 0);
}

// The deletion ends the crawls of the crawlers it found and waits for
// them; a crawler added meanwhile has its documents removed with the rest,
// and its finishing crawl is waited for in the same way.
TEST_F(CrawlerInCollectionStress, ADeletionWaitingForAFinishingCrawlLeavesTheSettingsToWhatTheCrawlWaitsFor) {
  Ref<TestCrawler> first = AddCrawler(u"a");
  StartFinishingCrawl(*first);
  int32_t deleted = -1;
  TestThread deletion([&] { deleted = ErrorCodeOf([&] { collection->DeleteCollection(); }); });
  ASSERT_TRUE(first->waiter.WaitUntilBlocked());
  Ref<TestCrawler> second = AddCrawler(u"b");
  StartFinishingCrawl(*second);
  first->tailRelease.Set();
  ASSERT_TRUE(second->waiter.WaitUntilBlocked());
  EXPECT_TRUE(ReinitializeHoldingTheCrawl(*second))
      << "the declaration waited for the settings lock that the waiting deletion held";
  ASSERT_TRUE(deletion.WaitDone());
  EXPECT_EQ(deleted, kNoError);
  EXPECT_TRUE(first->WaitStopped());
  EXPECT_TRUE(second->WaitStopped());

  EXPECT_TRUE(second->GetDocumentsRemoved());
  EXPECT_FALSE(std::filesystem::exists(ToUtf8String(FolderOf(u"News"))));
  EXPECT_EQ(ErrorCodeOf([&] { second->Start(false); }), kErrorNoSuchCrawler);
}

}  // namespace
}  // namespace Toveld::Testing
