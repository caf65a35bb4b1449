// Web crawls end to end: pages fetched from an in-process HTTP server,
// parsed by the HTML parser, handed to the collection, and the crawl state
// carried from one crawl to the next.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "crawlers/urls/UrlNormalization.h"
#include "crawlers/web/CrawlStateFile.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/web/WebCrawlFixture.h"
#include "tests/support/LastCrawlTimeRule.h"

namespace Toveld {
namespace {

using Testing::AddedPage;
using Testing::HttpResponder;
using Testing::WebCrawlFixture;

constexpr const char* kLastModified = "Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT";
constexpr const char* kLaterModified = "Last-Modified: Thu, 22 Oct 2015 07:28:00 GMT";

class WebCrawlTest : public WebCrawlFixture {
 protected:
  // A site with one page of each kind the page path tells apart.
  void ServeSite() {
    const std::string offSite = "http://localhost:" + std::to_string(server.port()) + "/off";
    server.Set("/robots.txt", {200, {}, "User-agent: *\nDisallow: /private/\n"});
    server.Set("/", Html("<html><head><title>Home</title></head><body>home words"
                         " <a href=\"/a\">a</a> <a href=\"/a?x=1\">q</a> <a href=\"/cgi-bin/run\">c</a>"
                         " <a href=\"/private/p\">p</a> <a href=\"" + offSite + "\">o</a>"
                         " <a href=\"/linkonly\">l</a> <a href=\"/empty\">e</a> <a href=\"/err500\">s</a>"
                         " <a href=\"/nocontent\">n</a> <a href=\"/self\">f</a> <a href=\"/notitle\">t</a>"
                         "</body></html>",
                         {kLastModified}));
    server.Set("/a", Html("<html><head><title>A</title></head><body>alpha words</body></html>", {kLastModified}));
    server.Set("/linkonly", Html("<html><body><a href=\"/b\"></a></body></html>"));
    server.Set("/b", Html("<html><head><title>B</title></head><body>beta words</body></html>"));
    server.Set("/empty", Html("<html><body></body></html>"));
    server.Set("/err500", {500, {}, "broken"});
    server.Set("/nocontent", {204, {}, ""});
    server.Set("/self", Html("<html><body>self words <a href=\"/self\">again</a></body></html>"));
    // The text parser gives no title.
    server.Set("/notitle", {200, {"Content-Type: text/plain"}, "no title here"});
    server.Set("/private/p", Html("<html><body>private words</body></html>"));
  }

  // Starts a crawl, stops it once `path` was asked for (its reply stalls)
  // and waits for its end; `liveNewPages` is the new pages counted just
  // before the stop.
  void StopWhileFetching(WebCrawlerImpl& crawler, const std::string& path) {
    server.ClearRequests();
    crawler.Start(false);
    while (RequestsFor(path) == 0 && crawler.GetStatus() != CRAWLER_STOPPED) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GT(RequestsFor(path), 0) << "the crawl ended without asking for " << path;
    liveNewPages = Stats(crawler)[2];
    crawler.Stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (crawler.GetStatus() != CRAWLER_STOPPED && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(crawler.GetStatus(), CRAWLER_STOPPED);
  }

  int32_t liveNewPages = -1;
};

TEST_F(WebCrawlTest, ACrawlFollowsTheSiteAndRecordsEachKindOfPageAsItShould) {
  ServeSite();
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);

  const auto pages = collection.Pages();
  std::vector<std::string> urls;
  for (const auto& [url, page] : pages) urls.push_back(url);
  EXPECT_EQ(urls, (std::vector<std::string>{server.Url("/"), server.Url("/a"), server.Url("/b"),
                                            server.Url("/notitle"), server.Url("/self")}));
  // Refused by robots.txt, the CGI and query groups, and the site rule.
  for (const char* path : {"/private/p", "/cgi-bin/run", "/a?x=1", "/off"}) EXPECT_EQ(RequestsFor(path), 0) << path;
  EXPECT_EQ(RequestsFor("/self"), 1);
  EXPECT_EQ(RequestsFor("/empty"), 1);

  const AddedPage& home = pages.at(server.Url("/"));
  EXPECT_EQ(home.Values("__title"), std::vector<std::string>{"Home"});
  EXPECT_EQ(home.Values("__url"), std::vector<std::string>{server.Url("/")});
  EXPECT_EQ(home.Values("__crawler"), std::vector<std::string>{"web"});
  ASSERT_EQ(home.Values("__modified").size(), 1u);
  EXPECT_NE(home.Values("__modified")[0], "0");
  EXPECT_TRUE(home.Values("__uri").empty());
  EXPECT_EQ(pages.at(server.Url("/notitle")).Values("__title"), std::vector<std::string>{"(No Title)"});

  EXPECT_TRUE(collection.log.Has(
      1, "Page Error: <" + server.Url("/err500") + "> (HTTP status 500; asked for again at the next crawl)"));
  EXPECT_TRUE(collection.log.Has(3, "204 Received for <" + server.Url("/nocontent") + ">"));
  EXPECT_TRUE(collection.log.Has(3, "Following Links only for <" + server.Url("/linkonly") + ">"));

  // The statistics are the crawl state's counters, saved at the end.
  const std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_GT(stats[0], 0);
  EXPECT_GE(stats[1], stats[0]);
  EXPECT_EQ(stats[2], 6);   // new: the five indexed pages and the link-only one
  EXPECT_EQ(stats[3], 1);   // the 204
  EXPECT_EQ(stats[5], 1);   // the 500
  EXPECT_EQ(stats[7], 0);   // nothing left queued
  EXPECT_EQ(stats[11], 4);  // refused links
  EXPECT_EQ(collection.flushes, 1);
  EXPECT_EQ(collection.optimizes, 0);

  // The crawl state knows every recorded page and the one that failed for
  // a while; the empty one is forgotten.
  CrawlStateFile state(collection.directory, u"web");
  EXPECT_TRUE(state.Contains(UrlFingerprint(server.Url("/linkonly"))));
  EXPECT_TRUE(state.Contains(UrlFingerprint(server.Url("/err500"))));
  EXPECT_FALSE(state.Contains(UrlFingerprint(server.Url("/empty"))));

  // The crawl's first and last lines at level 1, the last with its counts.
  const std::vector<CapturingLogSink::Line> lines = collection.log.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().level, 1);
  EXPECT_EQ(lines.front().text.rfind("Crawl started ", 0), 0u);
  EXPECT_EQ(lines.back().level, 1);
  EXPECT_EQ(lines.back().text.rfind("Crawl Ended ", 0), 0u) << lines.back().text;
  const std::string counts = " (web): new 6, unchanged 1, changed 0, deleted 0, processed " + std::to_string(stats[8]) +
                             ", seen 0, duplicates 0, rejected 4, errors 1, warnings 0";
  EXPECT_NE(lines.back().text.find(counts), std::string::npos) << lines.back().text;
}

// A page whose fetch fails for a reason that may pass (a server error, a
// connection reset, a reply cut short) is an error, told at level 1 with
// its URL and cause, and stays in the crawl state: the next crawl asks for
// it again, though the page linking to it is unchanged, and indexes it. A
// page that answers 404 is an error too, and gone for good once no link
// reaches it.
TEST_F(WebCrawlTest, APageThatFailsForAWhileIsFetchedAgainByTheNextCrawl) {
  HttpResponder::Reply reset;
  reset.reset = true;
  HttpResponder::Reply cut = Html("<html><body>" + std::string(200, 'x') + "</body></html>");
  cut.cutShort = true;
  const struct {
    const char* name;
    HttpResponder::Reply failing;
    std::string cause;
  } cases[] = {
      {"503", {503, {}, "busy"}, "HTTP status 503"},
      {"502", {502, {}, "bad gateway"}, "HTTP status 502"},
      {"reset", reset, ""},
      {"cut", cut, ""},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = "/page" + std::to_string(++round);
    server.Set("/", Html("<html><body>root words <a href=\"" + page + "\">p</a></body></html>", {kLastModified}));
    server.Set(page, c.failing);
    Ref<WebCrawlerImpl> crawler = NewCrawler([&](WebCrawlerSettings& s) { s.name = u"web" + WidenLatin1(c.name); });
    collection.log.Clear();
    CrawlToEnd(*crawler);
    EXPECT_EQ(collection.Pages().count(server.Url(page)), 0u);
    EXPECT_EQ(Stats(*crawler)[5], 1);
    const std::string error = "Page Error: <" + server.Url(page) + "> (";
    const std::string kept = "; asked for again at the next crawl)";
    bool told = false;
    for (const auto& line : collection.log.Lines()) {
      if (line.level != 1 || line.text.rfind(error, 0) != 0) continue;
      told = line.text.size() > error.size() + kept.size() &&
             line.text.compare(line.text.size() - kept.size(), kept.size(), kept) == 0 &&
             (c.cause.empty() || line.text == error + c.cause + kept);
    }
    EXPECT_TRUE(told) << page;
    {
      CrawlStateFile state(collection.directory, crawler->GetName());
      EXPECT_TRUE(state.Contains(UrlFingerprint(server.Url(page))));
    }

    server.Set(page, Html("<html><body>page words " + std::string(c.name) + "</body></html>"));
    server.ClearRequests();
    CrawlToEnd(*crawler);
    EXPECT_EQ(RequestsFor(page), 1);
    EXPECT_EQ(collection.Pages().count(server.Url(page)), 1u);
    const std::vector<int32_t> stats = Stats(*crawler);
    EXPECT_EQ(stats[2], 1);  // the page, new
    EXPECT_EQ(stats[3], 1);  // the root, unchanged
    EXPECT_EQ(stats[5], 0);
  }

  // Gone: an error, told; no link reaches it on the crawl after, and the
  // crawl after that forgets it.
  server.Set("/", Html("<html><body>root words <a href=\"/gone\">g</a></body></html>", {kLastModified}));
  Ref<WebCrawlerImpl> crawler = NewCrawler([](WebCrawlerSettings& s) { s.name = u"gone"; });
  CrawlToEnd(*crawler);
  EXPECT_TRUE(collection.log.Has(1, "Page Error: <" + server.Url("/gone") + "> (404)"));
  EXPECT_EQ(Stats(*crawler)[5], 1);
  server.Set("/", Html("<html><body>root words changed</body></html>", {kLaterModified}));
  CrawlToEnd(*crawler);
  EXPECT_EQ(Stats(*crawler)[9], 1);  // deleted
  CrawlStateFile state(collection.directory, u"gone");
  EXPECT_FALSE(state.Contains(UrlFingerprint(server.Url("/gone"))));
}

// A page reads in the set its Content-Type declares, before the page's
// own "meta"; a compressed page is decoded and indexed; one that cannot be
// decoded is an error with its cause.
TEST_F(WebCrawlTest, PagesReadAsTheirHeadersSayAndCompressedPagesAreIndexed) {
  const std::string russian = "<html><head><title>\xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA</title></head>"
                              "<body>\xCC\xEE\xF1\xEA\xE2\xE0</body></html>";
  server.Set("/", Html("<html><body>root words <a href=\"/ru\">r</a> <a href=\"/euro\">e</a>"
                       " <a href=\"/both\">b</a> <a href=\"/gz\">g</a> <a href=\"/bad\">x</a></body></html>"));
  server.Set("/ru", {200, {"Content-Type: text/html; charset=windows-1251"}, russian});
  server.Set("/euro", {200, {"Content-Type: text/html;charset=\"ISO-8859-15\""},
                       "<title>Preis \xA4" "5</title><body>kostet \xA4" "5</body>"});
  server.Set("/both", {200, {"Content-Type: text/html; charset=windows-1251"}, "<meta charset=utf-8>" + russian + "2"});
  server.Set("/gz", {200, {"Content-Type: text/html", "Content-Encoding: gzip"},
                     HttpResponder::Compressed("<html><head><title>Packed</title></head><body>packed words</body></html>")});
  server.Set("/bad", {200, {"Content-Type: text/html", "Content-Encoding: gzip"}, "no gzip here"});
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);

  const std::string title = "\xD0\x97\xD0\xB0\xD0\xB3\xD0\xBE\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xBA";
  const std::string moscow = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
  auto pages = collection.Pages();
  EXPECT_EQ(pages[server.Url("/ru")].Values("__title"), std::vector<std::string>{title});
  EXPECT_EQ(pages[server.Url("/ru")].text, moscow);
  EXPECT_EQ(pages[server.Url("/both")].Values("__title"), std::vector<std::string>{title});
  EXPECT_EQ(pages[server.Url("/both")].text, moscow + "2");
  EXPECT_EQ(pages[server.Url("/euro")].Values("__title"), std::vector<std::string>{"Preis \xE2\x82\xAC" "5"});
  EXPECT_EQ(pages[server.Url("/euro")].text, "kostet \xE2\x82\xAC" "5");
  EXPECT_EQ(pages[server.Url("/gz")].Values("__title"), std::vector<std::string>{"Packed"});
  EXPECT_EQ(pages[server.Url("/gz")].text, "packed words");
  EXPECT_EQ(pages.count(server.Url("/bad")), 0u);
  const std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_EQ(stats[2], 5);  // the root and four pages
  EXPECT_EQ(stats[5], 1);  // the page that cannot be decoded
  bool told = false;
  for (const auto& line : collection.log.Lines()) {
    told = told || (line.level == 1 && line.text.rfind("Page Error: <" + server.Url("/bad") + "> (", 0) == 0 &&
                    line.text.size() > 40);
  }
  EXPECT_TRUE(told);
}

// A linked site that refuses connections is an error each crawl, asked
// for again each time.
TEST_F(WebCrawlTest, ALinkToASiteThatRefusesConnectionsIsAskedForAgainEachCrawl) {
  const std::string away = "http://127.0.0.1:" + std::to_string(Testing::ClosedLoopbackPort()) + "/away";
  server.Set("/", Html("<html><body>root words <a href=\"" + away + "\">a</a></body></html>", {kLastModified}));
  Ref<WebCrawlerImpl> crawler =
      NewCrawler([](WebCrawlerSettings& s) { s.filterRules = {"allow:http://127.0.0.1:*"}; });
  for (int crawl = 1; crawl <= 2; ++crawl) {
    SCOPED_TRACE(crawl);
    collection.log.Clear();
    CrawlToEnd(*crawler);
    EXPECT_EQ(Stats(*crawler)[5], 1);
    bool told = false;
    for (const auto& line : collection.log.Lines()) {
      told = told || (line.level == 1 && line.text.rfind("Page Error: <" + away + "> (", 0) == 0 &&
                      line.text.find("; asked for again at the next crawl)") != std::string::npos);
    }
    EXPECT_TRUE(told);
    CrawlStateFile state(collection.directory, u"web");
    EXPECT_TRUE(state.Contains(UrlFingerprint(away)));
  }
}

TEST_F(WebCrawlTest, RobotsTxtRulesApplyOnlyWhenFetchedWithStatus200) {
  struct Case {
    int robotsStatus;
    bool ignoreRobots;
    bool privateFetched;
  };
  for (const Case c : {Case{200, false, false}, Case{200, true, true}, Case{404, false, true},
                       Case{500, false, true}}) {
    SCOPED_TRACE(std::to_string(c.robotsStatus) + (c.ignoreRobots ? " ignored" : ""));
    server.ClearRequests();
    server.Set("/robots.txt", {c.robotsStatus, {}, "User-agent: *\nDisallow: /private/\n"});
    server.Set("/", Html("<html><body>root <a href=\"/private/p\">p</a></body></html>"));
    server.Set("/private/p", Html("<html><body>private words</body></html>"));
    Ref<WebCrawlerImpl> crawler = NewCrawler([&](WebCrawlerSettings& s) { s.IgnoreRobotsTxt = c.ignoreRobots; });
    crawler->RemoveCrawledArticles();
    CrawlToEnd(*crawler);
    EXPECT_EQ(RequestsFor("/robots.txt"), c.ignoreRobots ? 0 : 1);
    EXPECT_EQ(RequestsFor("/private/p"), c.privateFetched ? 1 : 0);
  }
}

TEST_F(WebCrawlTest, ANoFollowRuleIndexesThePageWithoutItsLinks) {
  server.Set("/", Html("<html><body>root words <a href=\"/next\">n</a></body></html>"));
  server.Set("/next", Html("<html><body>next words</body></html>"));
  Ref<WebCrawlerImpl> crawler = NewCrawler([&](WebCrawlerSettings& s) {
    s.filterRules = {"nofollow:" + server.Url("/"), "allow:" + server.Url("/*")};
  });
  CrawlToEnd(*crawler);
  EXPECT_TRUE(collection.log.Has(3, "Indexing only for <" + server.Url("/") + ">"));
  EXPECT_EQ(RequestsFor("/next"), 0);
  EXPECT_EQ(collection.Pages().size(), 1u);
}

TEST_F(WebCrawlTest, WithNoHopsOnlyTheRootIsFetchedAndItsLinksQueued) {
  ServeSite();
  Ref<WebCrawlerImpl> crawler = NewCrawler([](WebCrawlerSettings& s) { s.MaxHopsFromRoot = 0; });
  CrawlToEnd(*crawler);
  EXPECT_EQ(collection.Pages().size(), 1u);
  EXPECT_EQ(RequestsFor("/a"), 0);
  EXPECT_EQ(RequestsFor("/self"), 0);
  const std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_EQ(stats[2], 1);
  EXPECT_EQ(stats[11], 4);
  // Processed: the root alone; its seven links on the site were queued and
  // passed over.
  EXPECT_EQ(stats[8], 1);
  EXPECT_EQ(stats[7], 0);
}

TEST_F(WebCrawlTest, ProcessedCountsThePagesTheCrawlFetched) {
  ServeSite();
  // Beyond the hop limit lie pages that are queued but not fetched; on the
  // second crawl the unchanged root queues again, by fingerprint, the links
  // it was refused or found nothing at, which the state does not hold.
  for (const int32_t hops : {0, 1, 0x7FFFFFFF}) {
    Ref<WebCrawlerImpl> crawler = NewCrawler([&](WebCrawlerSettings& s) {
      s.name = u"web" + WidenLatin1(std::to_string(hops));
      s.MaxHopsFromRoot = hops;
    });
    for (int crawl = 1; crawl <= 2; ++crawl) {
      SCOPED_TRACE("hops " + std::to_string(hops) + ", crawl " + std::to_string(crawl));
      server.ClearRequests();
      CrawlToEnd(*crawler);
      const int32_t pages = static_cast<int32_t>(server.Requests().size()) - RequestsFor("/robots.txt");
      const std::vector<int32_t> stats = Stats(*crawler);
      EXPECT_EQ(stats[8], pages);
      EXPECT_EQ(stats[7], 0);
    }
  }
}

TEST_F(WebCrawlTest, EveryCrawlStartsItsStatisticsFromZero) {
  server.Set("/", Html("<html><body>root words <a href=\"/a\">a</a></body></html>"));
  server.Set("/a", Html("<html><body>alpha words</body></html>"));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);
  ASSERT_EQ(Stats(*crawler)[2], 2);

  // A crawl that ends before its crawl state exists (its working folder
  // cannot be made) counts nothing.
  std::filesystem::remove_all(folder.Child("web.working_dir"));
  WriteWholeFile(folder.Child("web.working_dir"), "in the way");
  CrawlToEnd(*crawler);
  const std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_GT(stats[0], 0);
  EXPECT_EQ(std::vector<int32_t>(stats.begin() + 2, stats.end()), std::vector<int32_t>(10, 0));
}

TEST_F(WebCrawlTest, ASecondCrawlKeepsUnchangedPagesAndReplacesAModifiedOne) {
  server.Set("/", Html("<html><body>root words <a href=\"/a\">a</a></body></html>", {kLastModified}));
  server.Set("/a", Html("<html><body>alpha words</body></html>", {kLastModified}));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);
  ASSERT_EQ(collection.Pages().size(), 2u);

  collection.ClearEvents();
  server.ClearRequests();
  server.Set("/", {304, {}, ""});
  server.Set("/a", Html("<html><body>alpha changed words</body></html>", {kLaterModified}));
  CrawlToEnd(*crawler);

  for (const HttpResponder::Request& request : server.Requests()) {
    if (request.path != "/robots.txt") {
      EXPECT_TRUE(request.Header("If-Modified-Since").has_value()) << request.path;
    }
  }
  const std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_EQ(stats[2], 0);
  EXPECT_EQ(stats[3], 1);
  EXPECT_EQ(stats[4], 1);
  EXPECT_EQ(collection.Events(), (std::vector<std::string>{"remove " + server.Url("/a"), "add " + server.Url("/a")}));
}

// The crawl state replaces the previous one only once the index wrote what
// the crawl took: after a crawl whose documents it could not write (a full
// disk), the next crawl takes the pages again rather than finding them
// unchanged, whether that crawl ran to its end or was stopped.
TEST_F(WebCrawlTest, PagesTheIndexCouldNotWriteAreTakenAgainByTheNextCrawl) {
  server.Set("/", Html("<html><body>root words <a href=\"/a\">a</a></body></html>", {kLastModified}));
  server.Set("/a", Html("<html><body>alpha words</body></html>", {kLastModified}));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  const std::vector<std::string> bothAdded{"add " + server.Url("/"), "add " + server.Url("/a")};
  collection.indexWritesFail = true;
  CrawlToEnd(*crawler);
  collection.indexWritesFail = false;
  EXPECT_EQ(collection.Events(), bothAdded);
  EXPECT_EQ(Stats(*crawler)[5], 1);

  collection.ClearEvents();
  CrawlToEnd(*crawler);
  EXPECT_EQ(collection.Events(), bothAdded);
  EXPECT_EQ(Stats(*crawler)[2], 2);
  EXPECT_EQ(Stats(*crawler)[5], 0);

  // Written this time: the next crawl finds both unchanged.
  collection.ClearEvents();
  CrawlToEnd(*crawler);
  EXPECT_TRUE(collection.Events().empty());
  EXPECT_EQ(Stats(*crawler)[3], 2);

  // A stopped crawl whose flush fails keeps the previous state too.
  server.Set("/a", Html("<html><body>alpha changed words</body></html>", {kLaterModified}));
  HttpResponder::Reply stalled = Html("");
  stalled.stall = true;
  server.Set("/b", stalled);
  server.Set("/", Html("<html><body>root <a href=\"/a\">a</a> <a href=\"/b\">b</a></body></html>",
                       {kLaterModified}));
  collection.ClearEvents();
  collection.indexWritesFail = true;
  StopWhileFetching(*crawler, "/b");
  collection.indexWritesFail = false;
  {
    CrawlStateFile state(collection.directory, u"web");
    EXPECT_FALSE(state.Contains(UrlFingerprint(server.Url("/b"))));
  }
}

TEST_F(WebCrawlTest, StopEndsTheCrawlAtTheNextPageAndKeepsEverythingKnown) {
  server.Set("/", Html("<html><body>root words <a href=\"/slow\">s</a> <a href=\"/later\">l</a></body></html>"));
  HttpResponder::Reply slow = Html("");
  slow.stall = true;
  server.Set("/slow", slow);
  server.Set("/later", Html("<html><body>later words</body></html>"));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  StopWhileFetching(*crawler, "/slow");
  // Live counters while the crawl ran: the root was recorded.
  EXPECT_EQ(liveNewPages, 1);

  EXPECT_EQ(collection.flushes, 1);
  EXPECT_EQ(collection.optimizes, 0);
  EXPECT_EQ(RequestsFor("/later"), 0);
  {
    // The page whose download the stop cut short is kept with the queued one.
    CrawlStateFile state(collection.directory, u"web");
    for (const char* path : {"/", "/slow", "/later"}) {
      EXPECT_TRUE(state.Contains(UrlFingerprint(server.Url(path)))) << path;
    }
  }
  // After the crawl: the saved statistics.
  Ref<InputStream> in = collection.directory->OpenInput(u"web.stats");
  std::vector<int32_t> saved;
  for (int i = 0; i < 12; ++i) saved.push_back(static_cast<int32_t>(in->ReadVInt()));
  EXPECT_EQ(Stats(*crawler), saved);

  // The root is unchanged and queues its old links by fingerprint: the next
  // crawl fetches both pages the stop left and indexes them as new.
  server.Set("/slow", Html("<html><body>slow words</body></html>"));
  CrawlToEnd(*crawler);
  EXPECT_EQ(collection.Pages().count(server.Url("/slow")), 1u);
  EXPECT_EQ(collection.Pages().count(server.Url("/later")), 1u);
  EXPECT_EQ(Stats(*crawler)[2], 2);

  // Stopped while a page known before downloads: the page keeps its earlier
  // record, and the crawl after finds it unchanged.
  server.Set("/slow", slow);
  StopWhileFetching(*crawler, "/slow");
  {
    CrawlStateFile state(collection.directory, u"web");
    CrawlRecord record;
    ASSERT_TRUE(state.GetEntry(record, UrlFingerprint(server.Url("/slow"))));
    EXPECT_EQ(record.status, 200);
    EXPECT_NE(record.contentFingerprint, 0u);
  }
  server.Set("/slow", Html("<html><body>slow words</body></html>"));
  collection.ClearEvents();
  CrawlToEnd(*crawler);
  EXPECT_TRUE(collection.Events().empty());
  EXPECT_EQ(Stats(*crawler)[3], 3);
}

TEST_F(WebCrawlTest, ARootThatGivesNoAnswerIsAnErrorInTheGeneralLog) {
  const std::string root = "http://127.0.0.1:" + std::to_string(Testing::ClosedLoopbackPort()) + "/";
  Ref<WebCrawlerImpl> crawler = NewCrawler([&](WebCrawlerSettings& s) { s.RootURL = root; });
  CrawlToEnd(*crawler);
  EXPECT_EQ(Stats(*crawler)[5], 1);
  const std::string lines = tree.GeneralLogLines();
  const std::string line = "In Collection Site crawler web could not reach its root " + root + ": ";
  const size_t at = lines.find(line);
  ASSERT_NE(at, std::string::npos) << lines;
  // libcurl's own words for the failure follow.
  EXPECT_NE(lines.find("onnect", at + line.size()), std::string::npos) << lines;
  EXPECT_TRUE(collection.log.Has(1, lines.substr(at, lines.find('\n', at) - at)));
}

TEST_F(WebCrawlTest, RemovedArticlesMakeTheNextCrawlFindEveryPageNew) {
  server.Set("/", Html("<html><body>root words <a href=\"/a\">a</a></body></html>", {kLastModified}));
  server.Set("/a", Html("<html><body>alpha words</body></html>", {kLastModified}));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);
  Ref<Directory> dir = collection.directory;
  ASSERT_TRUE(dir->FileExists(u"web.crawl"));

  collection.ClearEvents();
  crawler->RemoveCrawledArticles();
  EXPECT_EQ(collection.Events(), std::vector<std::string>{"remove web"});
  for (const WString name : {u"web.crawl", u"web.crawl.idx", u"web.dup", u"web.dup.idx", u"web.working_dir"}) {
    EXPECT_FALSE(dir->FileExists(name)) << ToUtf8String(name);
  }
  for (const WString name : {u"web.db", u"web.crawl.cache", u"web.crawl.cache.idx"}) {
    EXPECT_TRUE(dir->FileExists(name)) << ToUtf8String(name);
  }
  CrawlToEnd(*crawler);
  EXPECT_EQ(Stats(*crawler)[2], 2);
}

TEST_F(WebCrawlTest, TheLastCrawlTimeIsTheStartOfTheLastCrawlThatRanToItsEnd) {
  const HttpResponder::Reply page = Html("<html><body>slow words</body></html>");
  HttpResponder::Reply stalled = Html("");
  stalled.stall = true;
  const HttpResponder::Reply root = Html("<html><body>root words <a href=\"/slow\">s</a></body></html>");
  HttpResponder::Reply reset;
  reset.reset = true;
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  Testing::CrawlerSteps steps;
  steps.lastCrawlTime = [&] { return crawler->GetLastCrawlTime(); };
  steps.lastCrawl = [&] {
    const std::vector<int32_t> statistics = Stats(*crawler);
    return std::pair(statistics[0], statistics[1]);
  };
  server.Set("/", root);
  steps.crawlToEnd = [&] {
    server.Set("/slow", page);
    CrawlToEnd(*crawler);
  };
  steps.crawlStopped = [&] {
    server.Set("/slow", stalled);
    StopWhileFetching(*crawler, "/slow");
  };
  steps.crawlFailed = [&] {
    server.Set("/", reset);
    CrawlToEnd(*crawler);
    EXPECT_GT(Stats(*crawler)[5], 0);
    server.Set("/", root);
  };
  steps.crawlIndexFails = [&] {
    server.Set("/slow", page);
    collection.indexWritesFail = true;
    CrawlToEnd(*crawler);
    collection.indexWritesFail = false;
  };
  steps.errors = [&] { return Stats(*crawler)[5]; };
  steps.generalLog = [&] { return tree.GeneralLogLines(); };
  steps.reload = [&] {
    Ref<InputStream> in = collection.directory->OpenInput(u"web.crawler");
    in->ReadVInt();
    crawler = MakeRef<WebCrawlerImpl>(&collection);
    crawler->InitializeFromStream(in);
  };
  Testing::ExpectTheLastCrawlTimeRule(steps);
}

}  // namespace
}  // namespace Toveld
