// A directory crawler of a collection reached through a remote collection's
// proxy and the answering side's dispatch: what the proxy reads is what the
// crawler holds, and what it sets the crawler keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "collections/CollectionImpl.h"
#include "collections/CollectionManagerImpl.h"
#include "collections/remote/RemoteCollectionImpl.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "runtime/ErrorCodes.h"
#include "runtime/SocketPool.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/RemoteRequestListener.h"
#include "tests/support/TimeOfDayAwayFromNow.h"

namespace Toveld::Testing {
namespace {

using namespace std::chrono_literals;

// Both ends of the connection live in one process: a real collection "News" with the crawler
// "docs", a listener that answers for its manager on a loopback port, and a remote collection that
// reaches the crawler through that port. A test can act on one side and look at the other.
class RemoteDirCrawlerTest : public ::testing::Test {
 protected:
  // The order matters: the collection must hold the crawler before a proxy asks for it, and the
  // listener must exist before its port can be given to the remote collection.
  RemoteDirCrawlerTest() {
    manager.emplace();
    news = manager->CreateCollection(u"News", u"");
    DirCrawlerSettings settings(u"docs");
    settings.rootDirectory = u"/srv/docs/";
    crawler = CreateDirCrawlerWithSettings(&settings, dynamic_cast<CollectionImpl*>(news.get()));
    dynamic_cast<CollectionImpl&>(*news).AddCrawler(crawler);
    listener.emplace(*manager);
    remote = MakeRef<RemoteCollectionImpl>(u"127.0.0.1", listener->port(), u"News",
                                           static_cast<uint32_t>(news->GetId()), pool);
  }

  // Takes things down from the asking side to the answering side: the remote collection goes
  // before the listener that serves it, and the references to crawler and collection are dropped
  // before the manager that created the collection.
  ~RemoteDirCrawlerTest() override {
    remote = nullptr;
    listener.reset();
    crawler = nullptr;
    news = nullptr;
    manager.reset();
  }

  // The crawler itself, without the connection: comparing with it shows that a value has really
  // crossed and is not just remembered by the proxy.
  IDirCrawler& Local() { return dynamic_cast<IDirCrawler&>(*crawler); }

  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager;
  Ref<Collection> news;
  Ref<ICrawler> crawler;
  std::optional<RemoteRequestListener> listener;
  SocketPool pool{SocketWaits{5s, 5s, 1}};
  Ref<RemoteCollectionImpl> remote;
};

TEST_F(RemoteDirCrawlerTest, TheProxyReadsAndChangesTheCrawlerOfTheOtherServer) {
  const Ref<ICrawler> proxyRef = remote->GetCrawler(u"docs");
  IDirCrawler& proxy = dynamic_cast<IDirCrawler&>(*proxyRef);
  EXPECT_EQ(proxy.GetRootDirectory(), u"/srv/docs/");
  EXPECT_TRUE(proxy.IsRecursive());
  EXPECT_EQ(proxy.GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(proxy.GetLastCrawlTime(), Local().GetLastCrawlTime());

  proxy.SetRootDirectory(u"/srv/other/");
  proxy.SetVirtualMapping(u"http://docs.example/");
  proxy.SetRecursive(false);
  proxy.SetDefaultLanguage(3);
  proxy.SetDefaultCharacterEncoding(5);
  proxy.SetOptimizeAfterCrawl(!Local().GetOptimizeAfterCrawl());
  proxy.SetDeleteOnMissingSource(!Local().GetDeleteOnMissingSource());
  EXPECT_EQ(Local().GetRootDirectory(), u"/srv/other/");
  EXPECT_EQ(proxy.GetVirtualMapping(), u"http://docs.example/");
  EXPECT_EQ(Local().GetVirtualMapping(), u"http://docs.example/");
  EXPECT_FALSE(Local().IsRecursive());
  EXPECT_EQ(proxy.GetDefaultLanguage(), 3);
  EXPECT_EQ(Local().GetDefaultCharacterEncoding(), 5);
  EXPECT_EQ(proxy.GetDefaultCharacterEncoding(), 5);
  EXPECT_EQ(proxy.GetOptimizeAfterCrawl(), Local().GetOptimizeAfterCrawl());
  EXPECT_EQ(proxy.GetDeleteOnMissingSource(), Local().GetDeleteOnMissingSource());
  // A refused value raises the crawler's own error on this side.
  EXPECT_EQ(ErrorCodeOf([&] { proxy.SetRootDirectory(u"relative/"); }), kErrorRelativeCrawlRoot);

  const TimeOfDay later = TimeOfDayAwayFromNow();
  const int32_t id = proxy.AddCrawlSchedule(kScheduleDaily, 0, later.hour, later.minute);
  std::vector<CrawlSchedule> here;
  std::vector<CrawlSchedule> there;
  Local().GetScheduledTimes(here);
  proxy.GetScheduledTimes(there);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there, here);
  EXPECT_EQ(there[0].scheduleId, id);
  EXPECT_EQ(proxy.GetNextScheduledTime(), Local().GetNextScheduledTime());
  EXPECT_TRUE(proxy.RemoveCrawlSchedule(id));
  // The second removal finds the id gone, and its false comes back as a result, not as an error.
  EXPECT_FALSE(proxy.RemoveCrawlSchedule(id));
  proxy.AddCrawlSchedule(kScheduleWeekly, 1, later.hour, later.minute);
  proxy.RemoveAllSchedules();
  // The list still holds the daily schedule read above, so finding it empty also shows that the
  // call replaces the contents of its argument.
  Local().GetScheduledTimes(here);
  EXPECT_TRUE(here.empty());

  // The statistics travel without the duplicate count.
  int32_t local[kMaxCrawlStatistics];
  int32_t fetched[kMaxCrawlStatistics];
  Local().GetCrawlStats(local);
  // With -1 everywhere, an entry the proxy left unwritten would show: index 8 must come back as 0,
  // not -1.
  for (int32_t& value : fetched) value = -1;
  proxy.GetCrawlStats(fetched);
  for (int i = 0; i < kMaxCrawlStatistics; ++i) EXPECT_EQ(fetched[i], i == 8 ? 0 : local[i]) << "entry " << i;

  proxy.Stop();
  proxy.Pause();
  proxy.Resume();
  proxy.RemoveCrawledArticles();
  EXPECT_EQ(Local().GetStatus(), CRAWLER_STOPPED);
  // One connection has carried the calls so far, the refused root directory included, so an error
  // answer leaves the connection usable.
  EXPECT_EQ(listener->accepted(), 1);

  // A crawler deleted on the other side: the proxy's calls fail with 41.
  remote->DeleteCrawler(u"docs");
  // The remote collection hands out the same proxy object as before the deletion; only a call that
  // needs the crawler finds it gone.
  EXPECT_EQ(remote->GetCrawler(u"docs"), proxyRef);
  EXPECT_EQ(ErrorCodeOf([&] { proxy.GetRootDirectory(); }), kErrorNoSuchRemoteCrawler);
}

}  // namespace
}  // namespace Toveld::Testing
