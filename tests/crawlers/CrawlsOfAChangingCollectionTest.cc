// Crawls of a collection that is made read-only or disabled while they
// run: they are stopped first, as a stop does, so that what they added is
// kept and nothing after it counts as an error; the collection's log says
// why they ended, and no crawl starts while the change is made.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "crawlers/CrawlerManager.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "crawlers/interfaces/IWebCrawler.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/directory/DirCrawlerFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/HttpResponder.h"

namespace Toveld::Testing {
namespace {

constexpr int kPages = 120;

// The directory fixture's parsers and tree, and a site of as many pages.
class CrawlsOfAChangingCollectionTest : public DirCrawlerFixture {
 protected:
  CrawlsOfAChangingCollectionTest() {
    CrawlerManager::Instance();
    std::string links;
    for (int i = 0; i < kPages; ++i) {
      const std::string name = "page" + std::to_string(i);
      WriteTreeFile(name + ".txt", "words of file " + std::to_string(i));
      site.Set("/" + name, {200, {"Content-Type: text/html"}, "<html><body>words of " + name + "</body></html>"});
      links += "<a href=\"/" + name + "\">" + name + "</a> ";
    }
    site.Set("/", {200, {"Content-Type: text/html"}, "<html><body>root words " + links + "</body></html>"});
  }
  ~CrawlsOfAChangingCollectionTest() override { CrawlerManager::Destroy(); }

  // A crawler of each kind, with its statistics' new and errors entries.
  struct Kind {
    const char* name;
    std::function<Ref<ICrawler>(CollectionImpl&)> make;
    std::function<std::vector<int32_t>(ICrawler&)> statistics;
    size_t newEntry;
    size_t errorsEntry;
  };
  std::vector<Kind> Kinds() {
    return {
        {"directory",
         [this](CollectionImpl& c) {
           Ref<ICrawler> crawler = c.CreateCrawler(1, u"files");
           static_cast<IDirCrawler*>(crawler.get())->SetRootDirectory(Root());
           return crawler;
         },
         [](ICrawler& crawler) {
           std::vector<int32_t> statistics(kMaxCrawlStatistics);
           static_cast<IDirCrawler&>(crawler).GetCrawlStats(statistics.data());
           return statistics;
         },
         static_cast<size_t>(kDirectoryCrawlStatistics.newDocuments),
         static_cast<size_t>(kDirectoryCrawlStatistics.errors)},
        {"web",
         [this](CollectionImpl& c) {
           Ref<ICrawler> crawler = c.CreateCrawler(0, u"site");
           static_cast<IWebCrawler*>(crawler.get())->SetRootURL(site.Url("/"));
           return crawler;
         },
         [](ICrawler& crawler) {
           std::vector<int32_t> statistics(kMaxCrawlStatistics);
           static_cast<IWebCrawler&>(crawler).GetCrawlStats(statistics.data());
           return statistics;
         },
         static_cast<size_t>(kWebCrawlStatistics.newDocuments), static_cast<size_t>(kWebCrawlStatistics.errors)},
    };
  }

  // Starts a crawl and pauses it once it added a few documents; false when
  // it ended first.
  static bool PauseAfterAFewDocuments(ICrawler& crawler, const Kind& kind) {
    crawler.Start(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kind.statistics(crawler)[kind.newEntry] < 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    crawler.Pause();
    return crawler.GetStatus() == CRAWLER_PAUSED;
  }

  HttpResponder site;
};

TEST_F(CrawlsOfAChangingCollectionTest, AChangeThatStopsWritingStopsTheCrawlsFirstAndKeepsWhatTheyAdded) {
  struct Change {
    const char* name;
    std::function<void(CollectionImpl&)> make;
    std::function<void(CollectionImpl&)> undo;
    const char* why;
    int32_t refusal;
  };
  const Change changes[] = {
      {"read-only", [](CollectionImpl& c) { c.SetReadOnly(true); }, [](CollectionImpl& c) { c.SetReadOnly(false); },
       "the collection is made read-only", kErrorCollectionReadOnly},
      {"disabled", [](CollectionImpl& c) { c.DisableCollection(); }, [](CollectionImpl& c) { c.EnableCollection(); },
       "the collection is disabled", kErrorCollectionDisabled},
  };
  int round = 0;
  for (const Kind& kind : Kinds()) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(kind.name) + ", " + change.name);
      const WString name = u"Docs" + WidenLatin1(std::to_string(++round));
      Ref<CollectionImpl> collection = Open(name, round);
      collection->SetLogLevel(1);
      Ref<ICrawler> crawler = kind.make(*collection);
      ASSERT_TRUE(PauseAfterAFewDocuments(*crawler, kind));

      change.make(*collection);
      // Ended before the change returned, its counts as they stood.
      EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
      const std::vector<int32_t> statistics = kind.statistics(*crawler);
      const int32_t added = statistics[kind.newEntry];
      EXPECT_GE(added, 3);
      EXPECT_LT(added, kPages);
      EXPECT_EQ(statistics[kind.errorsEntry], 0);
      // A crawl started while the change holds is refused to its caller.
      EXPECT_EQ(ErrorCodeOf([&] { crawler->Start(false); }), change.refusal);
      change.undo(*collection);
      EXPECT_EQ(collection->GetNumberOfDocuments(kLanguageAll), added);
      const std::string log = ReadWholeFile(ToUtf8String(FolderOf(name) + u"/" + name + u".log"));
      const std::string line = "The crawl of " + ToUtf8String(crawler->GetName()) + " is stopped: " + change.why;
      EXPECT_NE(log.find(line), std::string::npos) << log;
      EXPECT_NE(log.find("Crawl Ended", log.find(line)), std::string::npos) << log;
      crawler = nullptr;
      collection = nullptr;
    }
  }
}

}  // namespace
}  // namespace Toveld::Testing
