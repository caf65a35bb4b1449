// The scheduled-crawl trigger against a local collection and its crawlers.
#include <gtest/gtest.h>

#include "crawlers/schedule/ScheduledCrawlTrigger.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/FakeCrawler.h"

namespace Toveld::Testing {
namespace {

class ScheduledCrawlTriggerTest : public CollectionFixture {
 protected:
  // The lookup below reads the collection only when it is called, so it can be built before the
  // collection is opened here.
  void SetUp() override {
    collection = Open(u"News");
    crawler = MakeRef<FakeCrawler>(u"web", FakeCrawlerTypes::kType);
    collection->AddCrawler(crawler);
  }
  void TearDown() override {
    crawler = nullptr;
    collection = nullptr;
  }

  // Finds "News" only, raising 1 for any other name as the server does.
  ScheduledCollectionLookupScope lookup{[this](const WString& name) -> Ref<Collection> {
    if (name != u"News") throw ServerRuntimeError(kErrorNoSuchCollection, name);
    return collection;
  }};
  Ref<CollectionImpl> collection;
  Ref<FakeCrawler> crawler;
};

// The first call names the crawler "WEB" and still finds "web", so the search for the crawler
// ignores case. The second comes while the crawler runs, and must neither stop it nor log
// anything.
TEST_F(ScheduledCrawlTriggerTest, StartsASmartRecrawlAndLeavesARunningCrawlerRunning) {
  ScheduledCrawlTrigger(u"News", u"WEB");
  EXPECT_EQ(crawler->starts, 1);
  EXPECT_TRUE(crawler->lastSmartRecrawl);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_RUNNING);

  ScheduledCrawlTrigger(u"News", u"web");
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_RUNNING);
  EXPECT_EQ(server.GeneralLogLines(), "");
}

// Two different failures end alike: for "Sports" the lookup throws, for "files" the collection has
// no such crawler. The trigger lets neither reach its caller and writes the same kind of line for
// both, naming crawler and collection.
TEST_F(ScheduledCrawlTriggerTest, AnUnknownCollectionOrCrawlerIsLogged) {
  ScheduledCrawlTrigger(u"Sports", u"web");
  ScheduledCrawlTrigger(u"News", u"files");
  EXPECT_EQ(server.GeneralLogLines(),
            "Can't find crawler web in collection Sports to start scheduled crawl\n"
            "Can't find crawler files in collection News to start scheduled crawl\n");
  EXPECT_EQ(crawler->starts, 0);
}

}  // namespace
}  // namespace Toveld::Testing
