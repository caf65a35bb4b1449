// The web crawler object's own members over a real web crawler: the
// 8-bit texts, the ";" filter text, the settings, the password that is
// never read back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "crawlers/interfaces/IWebCrawler.h"
#include "parsers/DocParser.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "server/com/CrawlerFaces.h"
#include "server/com/MemberFrame.h"
#include "tests/server/com/ComArguments.h"
#include "tests/server/com/CrawlerObjectsFixture.h"
#include "tests/server/com/RecordsetView.h"
#include "tests/support/HttpResponder.h"
#include "tests/support/ServerTree.h"

namespace Toveld::Testing {
namespace {

using ToveldLib::IWebCrawler;

// Holds two ways to one crawler: `site` is the COM object over it and Core() the crawler itself. A
// test writes through one and reads through the other, so a value the object merely remembered
// would not pass.
class WebCrawlerObjectTest : public CrawlerObjectsFixture {
 protected:
  WebCrawlerObjectTest() : site(ObjectOf<IWebCrawler>(web, IID_IWebCrawler)) {}

  // The qualified name is needed because the using-declaration above makes plain IWebCrawler mean
  // the COM interface. The cast has no run-time check, so it relies on `web` being a web crawler.
  Toveld::IWebCrawler& Core() { return static_cast<Toveld::IWebCrawler&>(*web); }

  // Takes the getter as a member pointer, so one helper reads each text property. It checks with
  // EXPECT because the fatal ASSERT macros need a function returning void; after a failed call the
  // text is whatever the getter left, null at first.
  WString Get(HRESULT (IWebCrawler::*get)(BSTR*)) {
    BSTR text = nullptr;
    EXPECT_EQ((site.get()->*get)(&text), S_OK);
    return TakenText(text);
  }

  ComPtr<IWebCrawler> site;
};

TEST_F(WebCrawlerObjectTest, RootUrlGetsTheSchemeOnlyWhenItHasNone) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"www.example.com/docs", u"http://www.example.com/docs"},
      {u"HTTP://x", u"HTTP://x"},
      {u"http://a.example/", u"http://a.example/"},
  };
  for (const auto& [put, stored] : cases) {
    SCOPED_TRACE(ToUtf8String(put));
    ASSERT_EQ(site->put_RootURL(BstrArg(put)), S_OK);
    EXPECT_EQ(Get(&IWebCrawler::get_RootURL), stored);
    EXPECT_EQ(Core().GetRootURL(), ToUtf8String(stored));
  }
}

// Splitting drops white space in front of a rule but keeps what stands behind it: "allow:a ;
// disallow:b" gives "allow:a " and "disallow:b", which join to "allow:a ;disallow:b". A last piece
// that is empty or blank adds no rule, so a closing ";" is accepted and does not come back.
TEST_F(WebCrawlerObjectTest, FilterTextSplitsIntoRulesAndJoinsBack) {
  struct Case {
    const char16_t* put;
    std::vector<std::string> rules;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"allow:http://a/*;disallow:*.gif", {"allow:http://a/*", "disallow:*.gif"}, u"allow:http://a/*;disallow:*.gif"},
      {u"allow:a ; disallow:b", {"allow:a ", "disallow:b"}, u"allow:a ;disallow:b"},
      {u" \t\r\nallow:a ;\n\v\fdisallow:b c ", {"allow:a ", "disallow:b c "}, u"allow:a ;disallow:b c "},
      {u"allow:a;disallow:b;", {"allow:a", "disallow:b"}, u"allow:a;disallow:b"},
      {u"allow:a;  ", {"allow:a"}, u"allow:a"},
      {u" \r\n ", {}, u""},
      {u"", {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.put));
    // Puts a known rule in first, so that a put which changed nothing would show, above all in the
    // cases that expect an empty list.
    ASSERT_EQ(site->put_URLFilters(BstrArg(u"allow:before")), S_OK);
    ASSERT_EQ(site->put_URLFilters(BstrArg(c.put)), S_OK);
    EXPECT_EQ(Core().GetURLFilters(), c.rules);
    EXPECT_EQ(Get(&IWebCrawler::get_URLFilters), c.shown);
  }
  ASSERT_EQ(site->put_URLFilters(BstrArg(u"allow:before")), S_OK);
  // A null BSTR counts as the empty text and clears the rules left by the line before.
  ASSERT_EQ(site->put_URLFilters(nullptr), S_OK);
  EXPECT_TRUE(Core().GetURLFilters().empty());
  // The text ends at its first NUL.
  BSTR cut = SysAllocStringLen(u"allow:a;disallow:b\0;disallow:c", 30);
  // The BSTR really holds all 30 units: 18 before the NUL, the NUL, and 11 after it. The third
  // rule is therefore dropped by the put and not by the allocation.
  ASSERT_EQ(site->put_URLFilters(cut), S_OK);
  SysFreeString(cut);
  EXPECT_EQ(Core().GetURLFilters(), (std::vector<std::string>{"allow:a", "disallow:b"}));
  // An empty rule between two ";", or a line break inside one, would not
  // come back from the filter file: refused, the rules stay.
  for (const char16_t* refused : {u"allow:a;;disallow:b", u";allow:a", u"allow:a\r\n;disallow:b"}) {
    SCOPED_TRACE(ToUtf8String(refused));
    EXPECT_EQ(site->put_URLFilters(BstrArg(refused)), ServerErrorResult(kErrorBadFilterRule));
    // The expected rules are those from the cut text above. Nothing resets them inside the loop,
    // so a refused put that had stored even its first rule would fail here.
    EXPECT_EQ(Core().GetURLFilters(), (std::vector<std::string>{"allow:a", "disallow:b"}));
  }
}

TEST_F(WebCrawlerObjectTest, TextsOutsideAsciiRoundTripAndThePasswordIsNeverReadBack) {
  // The characters take two, three and four bytes in UTF-8, and the last is a surrogate pair in
  // UTF-16, so each width is converted both ways.
  const WString agent = u"Spider \u00e9\u4e2d \U0001F600";
  ASSERT_EQ(site->put_AgentName(BstrArg(agent.c_str())), S_OK);
  EXPECT_EQ(Get(&IWebCrawler::get_AgentName), agent);
  EXPECT_EQ(Core().GetAgentName(), "Spider \xC3\xA9\xE4\xB8\xAD \xF0\x9F\x98\x80");
  // Bytes that are no UTF-8 come out as U+FFFD.
  Core().SetAgentName("agent \xFF\xC3");
  // 0xFF can never occur in UTF-8 and 0xC3 is a lead byte with nothing after it. Each gives its
  // own U+FFFD; they are not merged into one.
  EXPECT_EQ(Get(&IWebCrawler::get_AgentName), u"agent \uFFFD\uFFFD");
  ASSERT_EQ(site->put_ProxyName(BstrArg(u"proxy.\u00fc.example")), S_OK);
  EXPECT_EQ(Get(&IWebCrawler::get_ProxyName), u"proxy.\u00fc.example");
  ASSERT_EQ(site->put_ProxyUserName(BstrArg(u"j\u00f6rg")), S_OK);
  EXPECT_EQ(Get(&IWebCrawler::get_ProxyUserName), u"j\u00f6rg");

  // The getter succeeds with an empty text before and after the put, so a client cannot tell from
  // it whether a password is set.
  EXPECT_EQ(Get(&IWebCrawler::get_ProxyPassword), u"");
  ASSERT_EQ(site->put_ProxyPassword(BstrArg(u"s3cret")), S_OK);
  EXPECT_EQ(Get(&IWebCrawler::get_ProxyPassword), u"");
  EXPECT_EQ(site->get_ProxyPassword(nullptr), E_POINTER);

  // Starts as a pointer that is not null and is never followed, so the null found afterwards must
  // have been written by the call.
  Recordset* rejected = reinterpret_cast<Recordset*>(site.get());
  EXPECT_EQ(site->GetRejectedURLS(5, 10, &rejected), S_OK);
  EXPECT_EQ(rejected, nullptr);
  EXPECT_EQ(site->GetRejectedURLS(0, 0, nullptr), E_POINTER);
}

TEST_F(WebCrawlerObjectTest, SettingsPassThroughToTheCrawlerAndAnotherObject) {
  // A second object over the same crawler. Reading through it what `site` wrote shows that the
  // settings live in the crawler and not in the object.
  ComPtr<IWebCrawler> other = ObjectOf<IWebCrawler>(web, IID_IWebCrawler);
  // One row ties a property's put and get to the crawler's own getter, whose name can be spelled
  // differently, so the same checks run for each flag.
  struct Flag {
    const char* name;
    HRESULT (IWebCrawler::*put)(VARIANT_BOOL);
    HRESULT (IWebCrawler::*get)(VARIANT_BOOL*);
    std::function<bool()> core;
  };
  const Flag flags[] = {
      {"DisallowURSLToCGI", &IWebCrawler::put_DisallowURSLToCGI, &IWebCrawler::get_DisallowURSLToCGI,
       [&] { return Core().GetDisallowURLsToCGI(); }},
      {"DisallowURLSWtihQuery", &IWebCrawler::put_DisallowURLSWtihQuery, &IWebCrawler::get_DisallowURLSWtihQuery,
       [&] { return Core().GetDisallowURLsWithQuery(); }},
      {"IgnoreRobotsTxt", &IWebCrawler::put_IgnoreRobotsTxt, &IWebCrawler::get_IgnoreRobotsTxt,
       [&] { return Core().GetIgnoreRobotsTxt(); }},
      {"IgnoreDocumentDirectives", &IWebCrawler::put_IgnoreDocumentDirectives,
       &IWebCrawler::get_IgnoreDocumentDirectives, [&] { return Core().GetIgnoreDocumentDirectives(); }},
      {"IndexSSL", &IWebCrawler::put_IndexSSL, &IWebCrawler::get_IndexSSL, [&] { return Core().GetIndexSSL(); }},
      {"FilterLotusDominoLinks", &IWebCrawler::put_FilterLotusDominoLinks, &IWebCrawler::get_FilterLotusDominoLinks,
       [&] { return Core().GetFilterLotusDominoLinks(); }},
      {"DisallowFrontPageDirs", &IWebCrawler::put_DisallowFrontPageDirs, &IWebCrawler::get_DisallowFrontPageDirs,
       [&] { return Core().GetDisallowFrontPageDirs(); }},
      {"ManuallyDeleteOldDocuments", &IWebCrawler::put_ManuallyDeleteOldDocuments,
       &IWebCrawler::get_ManuallyDeleteOldDocuments, [&] { return Core().GetManuallyDeleteOldDocuments(); }},
  };
  for (const Flag& flag : flags) {
    SCOPED_TRACE(flag.name);
    // The value 2 is neither of the two VARIANT_BOOL constants: it has to count as true and read
    // back as VARIANT_TRUE. Each value differs in truth from the one before it, so a put that did
    // nothing is noticed.
    for (const VARIANT_BOOL put : {VARIANT_BOOL(2), VARIANT_FALSE, VARIANT_TRUE}) {
      ASSERT_EQ((site.get()->*flag.put)(put), S_OK);
      // 7 is no valid answer, so a getter that returns S_OK without writing is caught.
      VARIANT_BOOL read = 7;
      ASSERT_EQ((other.get()->*flag.get)(&read), S_OK);
      EXPECT_EQ(read, put != 0 ? VARIANT_TRUE : VARIANT_FALSE);
      EXPECT_EQ(flag.core(), put != 0);
    }
    EXPECT_EQ((site.get()->*flag.get)(nullptr), E_POINTER);
  }
  struct Number {
    const char* name;
    HRESULT (IWebCrawler::*put)(int32_t);
    HRESULT (IWebCrawler::*get)(int32_t*);
    std::function<int32_t()> core;
  };
  const Number numbers[] = {
      {"MaxSimultaneousConnections", &IWebCrawler::put_MaxSimultaneousConnections,
       &IWebCrawler::get_MaxSimultaneousConnections, [&] { return Core().GetMaxSimultaneousConnections(); }},
      {"NumberOfRetries", &IWebCrawler::put_NumberOfRetries, &IWebCrawler::get_NumberOfRetries,
       [&] { return Core().GetNumberOfRetries(); }},
      {"HTTPConnectionTimeout", &IWebCrawler::put_HTTPConnectionTimeout, &IWebCrawler::get_HTTPConnectionTimeout,
       [&] { return Core().GetHTTPConnectionTimeout(); }},
      {"SleepTimeBetweenRequests", &IWebCrawler::put_SleepTimeBetweenRequests,
       &IWebCrawler::get_SleepTimeBetweenRequests, [&] { return Core().GetSleepTimeBetweenRequests(); }},
      {"MaxHopsFromRoot", &IWebCrawler::put_MaxHopsFromRoot, &IWebCrawler::get_MaxHopsFromRoot,
       [&] { return Core().GetMaxHopsFromRoot(); }},
  };
  // Lies above 65535, so a value squeezed through 16 bits would change. Each setting gets its own
  // number, 70001 to 70005, so a getter that reads a neighbouring setting fails.
  int32_t value = 70000;
  for (const Number& number : numbers) {
    SCOPED_TRACE(number.name);
    ++value;
    ASSERT_EQ((site.get()->*number.put)(value), S_OK);
    int32_t read = 0;
    ASSERT_EQ((other.get()->*number.get)(&read), S_OK);
    EXPECT_EQ(read, value);
    EXPECT_EQ(number.core(), value);
    EXPECT_EQ((site.get()->*number.get)(nullptr), E_POINTER);
  }
}

TEST_F(WebCrawlerObjectTest, StatisticsDuringACrawlShowTheLiveCounters) {
  std::filesystem::create_directories(server.BinDir() + "parsers/");
  std::filesystem::create_symlink(FENNICK_PATH, server.BinDir() + "parsers/libFennick.so");
  WriteWholeFile(server.BinDir() + "parsers.xml",
                 "<?xml version=\"1.0\"?>\n<Parsers>\n"
                 "<MimeMap MimeType=\"text/html\" DLLName=\"Fennick.dll\" FactoryName=\"HTMLParserFactory\"/>\n"
                 "</Parsers>\n");
  // The parser library and parsers.xml are put in the bin folder first, since the crawl needs the
  // HTML parser to find the link in the root page.
  DocParser::Instance().LoadParsers();
  HttpResponder pages;
  pages.Set("/", {200, {"Content-Type: text/html"}, "<html><body>root words <a href=\"/slow\">s</a></body></html>"});
  HttpResponder::Reply slow{200, {"Content-Type: text/html"}, ""};
  // The stalled reply holds the crawl open on its second page, which leaves time to read the
  // statistics while it is still running.
  slow.stall = true;
  pages.Set("/slow", slow);
  ASSERT_EQ(site->put_RootURL(BstrArg(UTF8ToWide(pages.Url("/")).c_str())), S_OK);
  ASSERT_EQ(site->put_HTTPConnectionTimeout(1), S_OK);
  ASSERT_EQ(site->put_OptimizeAfterCrawl(VARIANT_FALSE), S_OK);

  ASSERT_EQ(site->Start(VARIANT_FALSE), S_OK);
  // Only the root page links to /slow, so a request for it means that the root page has been
  // fetched and its link followed.
  const auto slowAsked = [&] {
    for (const HttpResponder::Request& request : pages.Requests()) {
      if (request.path == "/slow") return true;
    }
    return false;
  };
  while (!slowAsked()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ComPtr<Recordset> stats;
  ASSERT_EQ(site->GetCrawlStats(stats.Out()), S_OK);
  const std::vector<std::vector<std::u16string>> rows = RecordsetView(stats.get()).Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0][0], u"DATE:0");
  EXPECT_EQ(rows[0][2], u"I4:1");  // the root page, new

  // Stop does not promise that the crawl is over when it returns, so the status is polled
  // afterwards, for at most 30 seconds. `status` starts as running so that the loop asks at least
  // once.
  ASSERT_EQ(site->Stop(), S_OK);
  int32_t status = CRAWLER_RUNNING;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (status != CRAWLER_STOPPED && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    site->get_Status(&status);
  }
  EXPECT_EQ(status, CRAWLER_STOPPED);
  // The parser registry is one instance for the whole process, so what this test loaded is reset
  // before other tests use it.
  DocParser::Instance().ResetForTesting();
}

}  // namespace
}  // namespace Toveld::Testing
