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
#include "crawlers/web/CrawlRecord.h"
#include "crawlers/web/CrawlStateFile.h"
#include "index/format/LittleEndian.h"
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

// Rewrites the crawl state of `name` as builds before URLs kept their
// letter case filed it: every URL, and every link to a recorded page,
// under its case-folded fingerprint.
void FoldCrawlState(Directory& directory, const WString& name) {
  std::vector<CrawlRecord> records;
  {
    Ref<InputStream> index = directory.OpenInput(name + u".crawl.idx");
    Ref<InputStream> in = directory.OpenInput(name + u".crawl");
    for (uint64_t entries = directory.FileLength(name + u".crawl.idx") / 16; entries > 0; --entries) {
      uint8_t entry[16];
      index->ReadBytes(entry, sizeof entry);
      in->Seek(GetLE64(entry + 8));
      records.emplace_back();
      ReadCrawlRecord(*in, records.back());
    }
  }
  std::map<uint64_t, uint64_t> folded;
  for (const CrawlRecord& record : records) folded[UrlFingerprint(record.url)] = CaseFoldedUrlFingerprint(record.url);
  std::map<uint64_t, uint64_t> offsets;
  {
    Ref<OutputStream> out = directory.CreateOutput(name + u".crawl", 1024);
    for (CrawlRecord& record : records) {
      for (uint64_t& link : record.links) {
        if (folded.contains(link)) link = folded[link];
      }
      offsets[CaseFoldedUrlFingerprint(record.url)] = out->Position();
      WriteCrawlRecord(*out, record);
    }
    out->Close();
  }
  Ref<OutputStream> index = directory.CreateOutput(name + u".crawl.idx", 1024);
  for (const auto& [fingerprint, offset] : offsets) {
    WriteLE64(*index, fingerprint);
    WriteLE64(*index, offset);
  }
  index->Close();
}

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
  // Every page the crawl does not fetch or index is told at level 2 with
  // why.
  const std::string offSite = "http://localhost:" + std::to_string(server.port()) + "/off";
  for (const std::string& line : {
           "Following Links only for <" + server.Url("/linkonly") + ">.  Reason: it has no text",
           "Skipping <" + server.Url("/empty") + ">.  Reason: it has neither text nor links",
           "Skipping <" + server.Url("/private/p") + ">.  Reason: robots.txt disallows it",
           "Skipping <" + server.Url("/cgi-bin/run") + ">.  Reason: the filter rule disallow:http://*/cgi-bin/* refuses it",
           "Skipping <" + server.Url("/a?x=1") + ">.  Reason: the filter rule disallow:http://*/*\\?* refuses it",
           "Skipping <" + offSite + ">.  Reason: it is on another site than the root, and no filter rule allows it",
       }) {
    EXPECT_TRUE(collection.log.Has(2, line)) << line;
  }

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

// URLs that differ only in the letter case of their path are pages of
// their own, as the web has them (wikis have both): each is fetched and
// indexed, and a smart recrawl finds both unchanged.
TEST_F(WebCrawlTest, PagesWhoseUrlsDifferOnlyInCaseAreEachFetched) {
  server.Set("/", Html("<html><body>root words <a href=\"/Page.html\">P</a> <a href=\"/page.html\">p</a>"
                       " <a href=\"/page.html?Q=1\">Q</a> <a href=\"/page.html?q=1\">q</a></body></html>",
                       {kLastModified}));
  server.Set("/Page.html", Html("<html><body>upper words</body></html>", {kLastModified}));
  server.Set("/page.html", Html("<html><body>lower words</body></html>", {kLastModified}));
  server.Set("/page.html?Q=1", Html("<html><body>upper query</body></html>", {kLastModified}));
  server.Set("/page.html?q=1", Html("<html><body>lower query</body></html>", {kLastModified}));
  Ref<WebCrawlerImpl> crawler = NewCrawler([](WebCrawlerSettings& s) { s.DisallowURLsWithQuery = false; });
  CrawlToEnd(*crawler);
  auto pages = collection.Pages();
  EXPECT_EQ(pages[server.Url("/Page.html")].text, "upper words");
  EXPECT_EQ(pages[server.Url("/page.html")].text, "lower words");
  EXPECT_EQ(pages[server.Url("/page.html?Q=1")].text, "upper query");
  EXPECT_EQ(pages[server.Url("/page.html?q=1")].text, "lower query");
  EXPECT_EQ(Stats(*crawler)[2], 5);

  collection.ClearEvents();
  CrawlToEnd(*crawler);
  EXPECT_TRUE(collection.Events().empty());
  EXPECT_EQ(Stats(*crawler)[3], 5);
}

// A state written before URLs kept their letter case files each under its
// case-folded fingerprint: a page is found there under the URL it was
// recorded with, once, so that nothing unchanged is added again, and a
// twin the earlier crawl never fetched is a new page.
TEST_F(WebCrawlTest, AStateWrittenBeforeReadsAsBefore) {
  server.Set("/", Html("<html><body>root words <a href=\"/Docs/Intro.html\">i</a> <a href=\"/Page.html\">P</a>"
                       "</body></html>", {kLastModified}));
  server.Set("/Docs/Intro.html", Html("<html><body>intro words <a href=\"/Page.html\">P</a></body></html>",
                                      {kLastModified}));
  server.Set("/Page.html", Html("<html><body>upper words</body></html>", {kLastModified}));
  server.Set("/page.html", Html("<html><body>lower words</body></html>", {kLastModified}));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);
  ASSERT_EQ(collection.Pages().size(), 3u);
  FoldCrawlState(*collection.directory, u"web");

  collection.ClearEvents();
  CrawlToEnd(*crawler);
  EXPECT_TRUE(collection.Events().empty());
  std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_EQ(stats[2], 0);
  EXPECT_EQ(stats[3], 3);

  // The state read from the folded one is filed anew; the twin the site
  // now links to is new, and the page it was taken for stays unchanged.
  FoldCrawlState(*collection.directory, u"web");
  server.Set("/", Html("<html><body>root words <a href=\"/page.html\">p</a> <a href=\"/Docs/Intro.html\">i</a>"
                       " <a href=\"/Page.html\">P</a></body></html>", {kLaterModified}));
  CrawlToEnd(*crawler);
  EXPECT_EQ(collection.Events(),
            (std::vector<std::string>{"remove " + server.Url("/"), "add " + server.Url("/"), "add " + server.Url("/page.html")}));
  stats = Stats(*crawler);
  EXPECT_EQ(stats[2], 1);
  EXPECT_EQ(stats[3], 2);
  EXPECT_EQ(stats[4], 1);
}

// The skips that the site of the first test does not show: a page's own
// robots meta tag, duplicates, links the crawler never fetches, pages
// beyond the hop limit. Each is told at level 2 with why, once a crawl.
TEST_F(WebCrawlTest, EveryPageSkippedIsToldAtLevel2WithWhy) {
  server.Set("/", Html("<html><body>root words <a href=\"/noindex\">n</a> <a href=\"/nofollow\">f</a>"
                       " <a href=\"/copy\">c</a> <a href=\"mailto:someone@example.org\">m</a>"
                       " <a href=\"https://127.0.0.1/secure\">s</a> <a href=\"http://exa mple.org/\">x</a>"
                       " <a href=\"mailto:someone@example.org\">again</a></body></html>"));
  server.Set("/noindex", Html("<html><head><meta name=\"robots\" content=\"noindex\"></head>"
                              "<body>hidden <a href=\"/deep\">d</a></body></html>"));
  server.Set("/nofollow", Html("<html><head><meta name=\"robots\" content=\"nofollow\"></head>"
                               "<body>shown <a href=\"/never\">v</a></body></html>"));
  server.Set("/copy", Html("<html><body>root words <a href=\"/noindex\">n</a> <a href=\"/nofollow\">f</a>"
                           " <a href=\"/copy\">c</a> <a href=\"mailto:someone@example.org\">m</a>"
                           " <a href=\"https://127.0.0.1/secure\">s</a> <a href=\"http://exa mple.org/\">x</a>"
                           " <a href=\"mailto:someone@example.org\">again</a></body></html>"));
  server.Set("/deep", Html("<html><body>deep words</body></html>"));
  Ref<WebCrawlerImpl> crawler = NewCrawler([](WebCrawlerSettings& s) { s.MaxHopsFromRoot = 1; });
  CrawlToEnd(*crawler);

  EXPECT_EQ(RequestsFor("/deep"), 0);
  EXPECT_EQ(RequestsFor("/never"), 0);
  for (const std::string& line : {
           "Following Links only for <" + server.Url("/noindex") + ">.  Reason: its robots meta tag says noindex",
           "Indexing only for <" + server.Url("/nofollow") + ">.  Reason: its robots meta tag says nofollow",
           "Skipping <" + server.Url("/copy") + ">.  Reason: its content is that of another page of this crawl",
           "Skipping <" + server.Url("/deep") + ">.  Reason: it is 2 links from the root, beyond the limit of 1",
           std::string("Skipping <mailto:someone@example.org>.  Reason: it is not an http:// URL"),
           std::string("Skipping <https://127.0.0.1/secure>.  Reason: it is not an http:// URL"),
           std::string("Skipping <http://exa mple.org/>.  Reason: it is no URL a browser could follow"),
       }) {
    EXPECT_TRUE(collection.log.Has(2, line)) << line;
  }
  int mailto = 0;
  for (const auto& line : collection.log.Lines()) mailto += line.text.find("<mailto:") != std::string::npos ? 1 : 0;
  EXPECT_EQ(mailto, 1);
}

// Links are followed where a browser would take them: a space is sent
// percent-encoded, tabs and line breaks in a link are dropped, a link that
// begins with "//" names another host, and a page's own base may be
// relative to the page.
TEST_F(WebCrawlTest, LinksAreFollowedWhereABrowserTakesThem) {
  const std::string otherHost = "//localhost:" + std::to_string(server.port()) + "/off.html";
  server.Set("/", Html("<html><body>root words <a href=\"sp ace.html\">s</a> <a href=\" ta\tb\nle.html \">t</a>"
                       " <a href=\"" + otherHost + "\">o</a> <a href=\"based/\">b</a></body></html>"));
  server.Set("/sp%20ace.html", Html("<html><body>space words</body></html>"));
  server.Set("/table.html", Html("<html><body>table words</body></html>"));
  server.Set("/based/", Html("<html><head><base href=\"/docs/\"></head><body>based <a href=\"in.html\">i</a>"
                             "</body></html>"));
  server.Set("/docs/in.html", Html("<html><body>inner words</body></html>"));
  server.Set("/off.html", Html("<html><body>off words</body></html>"));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);

  const auto pages = collection.Pages();
  for (const char* path : {"/sp%20ace.html", "/table.html", "/docs/in.html"}) {
    EXPECT_EQ(RequestsFor(path), 1) << path;
    EXPECT_EQ(pages.count(server.Url(path)), 1u) << path;
  }
  // The other host is refused by the site rule; nothing was asked for on
  // this one under its name.
  EXPECT_EQ(server.Requests().size(), 6u);
  const std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_EQ(stats[2], 5);   // new
  EXPECT_EQ(stats[5], 0);   // errors
  EXPECT_EQ(stats[11], 1);  // refused: the other host
}

// A robots.txt read whole (200) gives its rules; one that is not there
// (404, any answer below 500) gives none; one that answers a server error
// leaves the site disallowed for the crawl (RFC 9309).
TEST_F(WebCrawlTest, RobotsTxtRulesApplyWhenReadAndNoPageIsFetchedWhenItFails) {
  struct Case {
    int robotsStatus;
    bool ignoreRobots;
    bool privateFetched;
    bool rootFetched;
  };
  for (const Case c : {Case{200, false, false, true}, Case{200, true, true, true}, Case{404, false, true, true},
                       Case{410, false, true, true}, Case{500, false, false, false}, Case{503, false, false, false},
                       Case{503, true, true, true}}) {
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
    EXPECT_EQ(RequestsFor("/"), c.rootFetched ? 1 : 0);
  }
}

// A robots.txt that answers a server error is an error, told at level 1
// and in the general log: that crawl fetches no page of the site and
// leaves what it knew as it was; the next crawl asks again and goes on.
TEST_F(WebCrawlTest, ARobotsTxtThatAnswersAServerErrorLeavesTheSiteUntouchedForThatCrawl) {
  server.Set("/robots.txt", {404, {}, ""});
  server.Set("/", Html("<html><body>root words <a href=\"/private/p\">p</a></body></html>", {kLastModified}));
  server.Set("/private/p", Html("<html><body>private words</body></html>", {kLastModified}));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);
  ASSERT_EQ(collection.Pages().size(), 2u);
  const int32_t lastCrawl = crawler->GetLastCrawlTime();

  server.Set("/robots.txt", {503, {}, "busy"});
  server.Set("/", Html("<html><body>root words <a href=\"/private/p\">p</a> <a href=\"/new\">n</a></body></html>",
                       {kLaterModified}));
  server.Set("/new", Html("<html><body>new words</body></html>"));
  server.ClearRequests();
  collection.ClearEvents();
  collection.log.Clear();
  CrawlToEnd(*crawler, true);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(collection.Events().empty());
  const std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_EQ(std::vector<int32_t>(stats.begin() + 2, stats.end()), (std::vector<int32_t>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(crawler->GetLastCrawlTime(), lastCrawl);
  const std::string line = "In Collection Site crawler web could not read its site's robots.txt " +
                           server.Url("/robots.txt") +
                           ": HTTP status 503, so it takes the site as disallowing every page and fetches none; the "
                           "next crawl asks again";
  EXPECT_TRUE(collection.log.Has(1, line));
  EXPECT_NE(tree.GeneralLogLines().find(line), std::string::npos);
  {
    CrawlStateFile state(collection.directory, u"web");
    EXPECT_TRUE(state.Contains(UrlFingerprint(server.Url("/private/p"))));
  }

  server.Set("/robots.txt", {200, {}, "User-agent: *\nDisallow: /private/\n"});
  server.ClearRequests();
  CrawlToEnd(*crawler, true);
  EXPECT_EQ(RequestsFor("/robots.txt"), 1);
  EXPECT_EQ(RequestsFor("/private/p"), 0);
  EXPECT_EQ(collection.Pages().count(server.Url("/new")), 1u);
}

TEST_F(WebCrawlTest, ANoFollowRuleIndexesThePageWithoutItsLinks) {
  server.Set("/", Html("<html><body>root words <a href=\"/next\">n</a></body></html>"));
  server.Set("/next", Html("<html><body>next words</body></html>"));
  Ref<WebCrawlerImpl> crawler = NewCrawler([&](WebCrawlerSettings& s) {
    s.filterRules = {"nofollow:" + server.Url("/"), "allow:" + server.Url("/*")};
  });
  CrawlToEnd(*crawler);
  EXPECT_TRUE(collection.log.Has(2, "Indexing only for <" + server.Url("/") + ">.  Reason: a NoFollow filter rule takes it"));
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
  // A smart recrawl asks for each known page only if it changed.
  CrawlToEnd(*crawler, true);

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

// A page that did not change still leads to what today's hop limit and
// filter rules let through: a smart recrawl reads its links from the page
// as it was (the server answering "not modified"), a full one asks for
// every page whole. Pages today's rules refuse are not fetched, not even
// as pages that no link reaches any more; their documents stay.
TEST_F(WebCrawlTest, UnchangedPagesLeadToWhatTodaysHopLimitAndRulesLetThrough) {
  const HttpResponder::Reply root = Html("<html><body>root words <a href=\"/a\">a</a></body></html>", {kLastModified});
  const HttpResponder::Reply a = Html("<html><body>alpha words <a href=\"/b\">b</a> <a href=\"/private/p\">p</a>"
                                      "</body></html>", {kLastModified});
  const HttpResponder::Reply notModified{304, {}, ""};
  server.Set("/", root);
  server.Set("/a", a);
  server.Set("/b", Html("<html><body>beta words</body></html>", {kLastModified}));
  server.Set("/private/p", Html("<html><body>private words</body></html>", {kLastModified}));
  const std::string site = "allow:" + server.Url("/*");
  Ref<WebCrawlerImpl> crawler = NewCrawler([&](WebCrawlerSettings& s) {
    s.MaxHopsFromRoot = 0;
    s.filterRules = {"disallow:*/private/*", site};
  });
  CrawlToEnd(*crawler);
  ASSERT_EQ(collection.Pages().size(), 1u);

  crawler->SetMaxHopsFromRoot(1);
  server.Set("/", notModified);
  server.ClearRequests();
  CrawlToEnd(*crawler, true);
  EXPECT_EQ(collection.Pages().count(server.Url("/a")), 1u);
  std::vector<int32_t> stats = Stats(*crawler);
  EXPECT_EQ(stats[2], 1);
  EXPECT_EQ(stats[3], 1);

  crawler->SetMaxHopsFromRoot(2);
  server.Set("/", root);
  server.ClearRequests();
  CrawlToEnd(*crawler);
  for (const HttpResponder::Request& request : server.Requests()) {
    EXPECT_FALSE(request.Header("If-Modified-Since").has_value()) << request.path;
  }
  EXPECT_EQ(collection.Pages().count(server.Url("/b")), 1u);
  stats = Stats(*crawler);
  EXPECT_EQ(stats[2], 1);
  EXPECT_EQ(stats[3], 2);
  EXPECT_EQ(stats[11], 1);  // the private page

  crawler->SetURLFilters({site});
  server.Set("/", notModified);
  server.Set("/a", notModified);
  CrawlToEnd(*crawler, true);
  EXPECT_EQ(collection.Pages().count(server.Url("/private/p")), 1u);
  EXPECT_EQ(Stats(*crawler)[2], 1);

  crawler->SetURLFilters({"disallow:*/b", site});
  server.ClearRequests();
  collection.ClearEvents();
  CrawlToEnd(*crawler, true);
  EXPECT_EQ(RequestsFor("/b"), 0);
  EXPECT_TRUE(collection.Events().empty());
  stats = Stats(*crawler);
  EXPECT_EQ(stats[3], 3);
  EXPECT_EQ(stats[11], 1);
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

// A root that redirects where the crawl does not follow is a root the
// crawl cannot reach: an error, told in the general log, and the crawl is
// not complete. One that redirects within its site is followed.
TEST_F(WebCrawlTest, ARootThatRedirectsWhereTheCrawlDoesNotFollowIsAnUnreachableRoot) {
  const std::string otherSite = "http://localhost:" + std::to_string(server.port()) + "/";
  struct Case {
    std::string location;
    std::string why;
  };
  const Case cases[] = {
      {otherSite, "it is on another site than the root, and no filter rule allows it"},
      {"https://127.0.0.1/", "it is not an http:// URL"},
      {"/private/", "robots.txt disallows it"},
  };
  server.Set("/robots.txt", {200, {}, "User-agent: *\nDisallow: /private/\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    server.Set("/", {301, {"Location: " + c.location}, ""});
    Ref<WebCrawlerImpl> crawler = NewCrawler();
    const int32_t lastCrawl = crawler->GetLastCrawlTime();
    collection.log.Clear();
    CrawlToEnd(*crawler);
    EXPECT_TRUE(collection.Pages().empty());
    const std::vector<int32_t> stats = Stats(*crawler);
    EXPECT_EQ(stats[5], 1);
    EXPECT_EQ(stats[6], 1);
    EXPECT_EQ(crawler->GetLastCrawlTime(), lastCrawl);
    const std::string line = "In Collection Site crawler web could not reach its root " + server.Url("/") +
                             ": it redirects to " + c.location + " (HTTP status 301), which the crawl does not follow: " +
                             c.why;
    EXPECT_NE(tree.GeneralLogLines().find(line), std::string::npos) << tree.GeneralLogLines();
    EXPECT_TRUE(collection.log.Has(1, line));
    // The page's report rows are whole: none written twice.
    for (const auto& logged : collection.log.Lines()) {
      EXPECT_EQ(logged.text.find("Error Inserting into database"), std::string::npos) << logged.text;
    }
    crawler->RemoveCrawledArticles();
  }

  server.Set("/", {302, {"Location: /home.html"}, ""});
  server.Set("/home.html", Html("<html><body>home words</body></html>"));
  Ref<WebCrawlerImpl> crawler = NewCrawler([](WebCrawlerSettings& s) { s.name = u"within"; });
  CrawlToEnd(*crawler);
  EXPECT_EQ(collection.Pages().count(server.Url("/home.html")), 1u);
  EXPECT_EQ(Stats(*crawler)[5], 0);
  EXPECT_GT(crawler->GetLastCrawlTime(), 0);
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
  EXPECT_EQ(collection.Events(), std::vector<std::string>{"remove __crawler=web"});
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
