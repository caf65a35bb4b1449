// What the crawlers of a collection do with arguments a client should not
// give, one table per interface: settings outside the tables and ranges,
// schedules the calendar would carry elsewhere, filter rules the filter file
// would not bring back, paths and stored texts with NUL or control
// characters, texts that go into HTTP requests with line breaks. Each row
// is refused with its error and writes nothing. A read-only collection's
// crawlers do not crawl, and a deleted crawler's object changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crawlers/CrawlerManager.h"
#include "crawlers/interfaces/IDatabaseCrawler.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "crawlers/interfaces/IWebCrawler.h"
#include "crawlers/schedule/ScheduledCrawlTrigger.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

struct Row {
  const char* what;
  std::function<void()> call;
  int32_t code;
};

class CrawlerBadArgumentsTest : public CollectionFixture {
 protected:
  CrawlerBadArgumentsTest() {
    CrawlerManager::Instance();
    collection = Open(u"Docs");
  }
  ~CrawlerBadArgumentsTest() override {
    collection = nullptr;
    CrawlerManager::Destroy();
  }

  template <typename Kind>
  Ref<Kind> Create(int32_t type, const WString& name) {
    Ref<ICrawler> crawler = collection->CreateCrawler(type, name);
    return Ref<Kind>(static_cast<Kind*>(crawler.get()));
  }
  // The crawler's files as they are on disk.
  std::string Files(const WString& name) {
    std::string files;
    for (const char* extension : {".crawler", ".conf"}) {
      const std::string path = ToUtf8String(FolderOf(u"Docs")) + "/" + ToUtf8String(name) + extension;
      files += std::filesystem::exists(path) ? ReadWholeFile(path) : "(none)";
      files += '|';
    }
    return files;
  }
  // Each row raises its error, and the crawler's files stay as they were.
  void Check(const WString& name, const std::vector<Row>& rows) {
    const std::string files = Files(name);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      EXPECT_EQ(ErrorCodeOf(row.call), row.code);
      EXPECT_EQ(Files(name), files);
    }
  }

  Ref<CollectionImpl> collection;
};

TEST_F(CrawlerBadArgumentsTest, EveryCrawler) {
  Ref<IDirCrawler> files = Create<IDirCrawler>(1, u"files");
  files->SetURLFilters({"allow:*.html"});
  const WString nul(1, u'\0');
  Check(u"files", {
      // A language the index has no processor for, an encoding no parser
      // reads: documents counted nowhere, every file a parse error.
      {"language 8", [&] { files->SetDefaultLanguage(8); }, kErrorSettingOutOfRange},
      {"language -1", [&] { files->SetDefaultLanguage(-1); }, kErrorSettingOutOfRange},
      {"language 99 (all)", [&] { files->SetDefaultLanguage(99); }, kErrorSettingOutOfRange},
      {"encoding 63", [&] { files->SetDefaultCharacterEncoding(63); }, kErrorSettingOutOfRange},
      {"encoding 65001", [&] { files->SetDefaultCharacterEncoding(65001); }, kErrorSettingOutOfRange},
      {"encoding -1", [&] { files->SetDefaultCharacterEncoding(-1); }, kErrorSettingOutOfRange},
      // Schedules the calendar would carry into another day or month.
      {"hour 24", [&] { files->AddCrawlSchedule(0, 0, 24, 0); }, kErrorSettingOutOfRange},
      {"hour -1", [&] { files->AddCrawlSchedule(0, 0, -1, 0); }, kErrorSettingOutOfRange},
      {"minute 60", [&] { files->AddCrawlSchedule(0, 0, 12, 60); }, kErrorSettingOutOfRange},
      {"day of the week 7", [&] { files->AddCrawlSchedule(1, 7, 12, 0); }, kErrorSettingOutOfRange},
      {"day of the month 0", [&] { files->AddCrawlSchedule(2, 0, 12, 0); }, kErrorSettingOutOfRange},
      {"day of the month 32", [&] { files->AddCrawlSchedule(2, 32, 12, 0); }, kErrorSettingOutOfRange},
      // Filter rules the filter file would drop or change, or no crawl use.
      {"rule without a kind", [&] { files->SetURLFilters({"allow:*.txt", "bogus"}); }, kErrorBadFilterRule},
      {"empty rule", [&] { files->SetURLFilters({""}); }, kErrorBadFilterRule},
      {"kind without its colon", [&] { files->SetURLFilters({"disallow*.txt"}); }, kErrorBadFilterRule},
      {"rule with a Java NUL", [&] { files->SetURLFilters({"disallow:a\xC0\x80" "b"}); }, kErrorBadFilterRule},
      {"rule with a control character", [&] { files->SetURLFilters({"disallow:a\x01"}); }, kErrorBadFilterRule},
      {"rule with a line break", [&] { files->SetURLFilters({"disallow:a\r\nb"}); }, kErrorBadFilterRule},
      {"rule with an unpaired surrogate", [&] { files->SetURLFilters({"allow:\xED\xA0\x80"}); },
       kErrorBadFilterRule},
      {"rule of no UTF-8", [&] { files->SetURLFilters({"allow:\xFF"}); }, kErrorBadFilterRule},
      {"rule of no expression", [&] { files->SetURLFilters({"allow:*", "disallow:(*"}); }, kErrorBadFilterRule},
  });
  EXPECT_EQ(files->GetURLFilters(), std::vector<std::string>{"allow:*.html"});
  EXPECT_EQ(files->GetDefaultLanguage(), 0);
  std::vector<CrawlSchedule> schedules;
  files->GetScheduledTimes(schedules);
  EXPECT_TRUE(schedules.empty());

  // What the filter file carries: capitals come back small, a Java pair in
  // two 3-byte sequences as one 4-byte sequence, a long rule whole.
  const std::string longRule = "disallow:*/" + std::string(100000, 'a') + "/*";
  files->SetURLFilters({"NoFollow:*.HTML", "allow:*\xED\xA0\xBD\xED\xB8\x80*", longRule});
  collection = nullptr;
  collection = Open(u"Docs");
  files = Ref<IDirCrawler>(static_cast<IDirCrawler*>(collection->GetCrawler(u"files").get()));
  EXPECT_EQ(files->GetURLFilters(), (std::vector<std::string>{"nofollow:*.html", "allow:*\xF0\x9F\x98\x80*", longRule}));
}

TEST_F(CrawlerBadArgumentsTest, DirectoryCrawler) {
  Ref<IDirCrawler> files = Create<IDirCrawler>(1, u"files");
  files->SetRootDirectory(FolderOf(u"tree"));
  Check(u"files", {
      // The system cuts a path at NUL.
      {"root with NUL", [&] { files->SetRootDirectory(FolderOf(u"a") + WString(1, u'\0') + u"b"); },
       kErrorControlCharacterInText},
      {"root with a line feed", [&] { files->SetRootDirectory(FolderOf(u"a\nb")); }, kErrorControlCharacterInText},
      {"mapping with NUL", [&] { files->SetVirtualMapping(u"http://docs/" + WString(1, u'\0')); }, kErrorNulInText},
  });
  EXPECT_EQ(files->GetRootDirectory(), FolderOf(u"tree") + u"/");
}

TEST_F(CrawlerBadArgumentsTest, WebCrawler) {
  Ref<IWebCrawler> site = Create<IWebCrawler>(0, u"site");
  site->SetRootURL("http://docs.example/");
  Check(u"site", {
      // Each goes into a request: a line break would add a header.
      {"agent with CR LF", [&] { site->SetAgentName("agent\r\nX-Injected: 1"); }, kErrorControlCharacterInText},
      {"root with CR LF", [&] { site->SetRootURL("http://docs.example/\r\nX-Injected: 1"); },
       kErrorControlCharacterInText},
      {"root with NUL", [&] { site->SetRootURL(std::string("http://docs.example/\0x", 22)); },
       kErrorControlCharacterInText},
      // A Java client's NUL arrives in its two-byte form.
      {"root with a Java NUL", [&] { site->SetRootURL("http://docs.example/a\xC0\x80" "b"); },
       kErrorControlCharacterInText},
      {"agent with a Java NUL", [&] { site->SetAgentName("agent\xC0\x80"); }, kErrorControlCharacterInText},
      {"proxy with a line feed", [&] { site->SetProxyName("proxy\n"); }, kErrorControlCharacterInText},
      {"proxy user with CR", [&] { site->SetProxyUserName(u"user\r"); }, kErrorControlCharacterInText},
      {"proxy password with a tab", [&] { site->SetProxyPassword(u"pass\tword"); }, kErrorControlCharacterInText},
      {"negative connection timeout", [&] { site->SetHTTPConnectionTimeout(-1); }, kErrorSettingOutOfRange},
      {"negative hops", [&] { site->SetMaxHopsFromRoot(-5); }, kErrorSettingOutOfRange},
  });
  EXPECT_EQ(site->GetAgentName(), "Toveld_Spider");
  EXPECT_EQ(site->GetRootURL(), "http://docs.example/");
  EXPECT_EQ(site->GetHTTPConnectionTimeout(), 20);
}

TEST_F(CrawlerBadArgumentsTest, DatabaseCrawler) {
  Ref<IDatabaseCrawler> rows = Create<IDatabaseCrawler>(2, u"rows");
  rows->SetSql(u"select * from t");
  const WString nul(1, u'\0');
  Check(u"rows", {
      // Stored as Strings, which end at the first NUL.
      {"connection with NUL", [&] { rows->SetConnectionString(u"DSN=a" + nul + u"b"); }, kErrorNulInText},
      {"statement with NUL", [&] { rows->SetSql(u"select 1" + nul); }, kErrorNulInText},
      {"user with NUL", [&] { rows->SetUserName(nul); }, kErrorNulInText},
      {"password with NUL", [&] { rows->SetPassword(u"se" + nul + u"cret"); }, kErrorNulInText},
      {"root with a control character", [&] { rows->SetRootDirectory(FolderOf(u"r\x01")); },
       kErrorControlCharacterInText},
  });
  EXPECT_EQ(rows->GetSql(), u"select * from t");
}

TEST_F(CrawlerBadArgumentsTest, AReadOnlyCollectionsCrawlersDoNotCrawl) {
  Ref<IDirCrawler> files = Create<IDirCrawler>(1, u"files");
  collection->SetReadOnly(true);
  EXPECT_EQ(ErrorCodeOf([&] { files->Start(false); }), kErrorCollectionReadOnly);
  EXPECT_EQ(ErrorCodeOf([&] { files->RemoveCrawledArticles(); }), kErrorCollectionReadOnly);
  EXPECT_EQ(files->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(files->GetLastCrawlTime(), 0);
  // A schedule that falls due says why.
  ScheduledCollectionLookupScope lookup{[&](const WString&) { return Ref<Collection>(collection.get()); }};
  ScheduledCrawlTrigger(u"Docs", u"files");
  EXPECT_NE(server.GeneralLogLines().find("The scheduled crawl of crawler files in collection Docs did not start: " +
                                          ToUtf8String(ServerRuntimeError(kErrorCollectionReadOnly, u"Docs").message)),
            std::string::npos)
      << server.GeneralLogLines();
  EXPECT_EQ(files->GetStatus(), CRAWLER_STOPPED);
}

// Whoever still holds a deleted crawler changes nothing of it: each call is
// the error of a crawler the collection does not have, no file of it is
// written again, and its schedules start nothing.
TEST_F(CrawlerBadArgumentsTest, ADeletedCrawlersObjectChangesNothing) {
  Ref<IDirCrawler> gone = Create<IDirCrawler>(1, u"gone");
  gone->AddCrawlSchedule(0, 0, 3, 0);
  ASSERT_NE(gone->GetNextScheduledTime(), 0);
  collection->DeleteCrawler(u"gone");
  EXPECT_EQ(gone->GetNextScheduledTime(), 0) << "its schedules' jobs are gone";
  const std::string crawlerFile = ToUtf8String(FolderOf(u"Docs")) + "/gone.crawler";
  ASSERT_TRUE(std::filesystem::remove(crawlerFile));
  Check(u"gone", {
      {"root", [&] { gone->SetRootDirectory(FolderOf(u"tree")); }, kErrorNoSuchCrawler},
      {"language", [&] { gone->SetDefaultLanguage(3); }, kErrorNoSuchCrawler},
      {"start", [&] { gone->Start(false); }, kErrorNoSuchCrawler},
      {"schedule", [&] { gone->AddCrawlSchedule(3, 5, 0, 0); }, kErrorNoSuchCrawler},
      {"schedules removed", [&] { gone->RemoveAllSchedules(); }, kErrorNoSuchCrawler},
      {"one schedule removed", [&] { gone->RemoveCrawlSchedule(0); }, kErrorNoSuchCrawler},
      {"rules", [&] { gone->SetURLFilters({"allow:*"}); }, kErrorNoSuchCrawler},
      {"documents removed", [&] { gone->RemoveCrawledArticles(); }, kErrorNoSuchCrawler},
  });
  EXPECT_FALSE(std::filesystem::exists(crawlerFile));
  EXPECT_EQ(gone->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(ErrorCodeOf([&] { collection->GetCrawler(u"gone"); }), kErrorNoSuchCrawler);
}


// A crawler whose collection is deleted, or whose collection object is
// gone, is a deleted crawler to whoever still holds it: each call that
// would reach the collection is the unknown crawler's error.
TEST_F(CrawlerBadArgumentsTest, ACrawlerOfADeletedOrFreedCollectionChangesNothing) {
  for (const bool freed : {false, true}) {
    SCOPED_TRACE(freed ? "collection object freed" : "collection deleted");
    Ref<CollectionImpl> own = Open(freed ? u"Freed" : u"Deleted", 2);
    Ref<IDirCrawler> held(static_cast<IDirCrawler*>(own->CreateCrawler(1, u"held").get()));
    if (freed) {
      own = nullptr;
    } else {
      own->DeleteCollection();
    }
    EXPECT_TRUE(held->IsDeleted());
    const Row rows[] = {
        {"schedule", [&] { held->AddCrawlSchedule(0, 0, 3, 0); }, kErrorNoSuchCrawler},
        {"root", [&] { held->SetRootDirectory(FolderOf(u"tree")); }, kErrorNoSuchCrawler},
        {"start", [&] { held->Start(false); }, kErrorNoSuchCrawler},
        {"rules", [&] { held->SetURLFilters({"allow:*"}); }, kErrorNoSuchCrawler},
        {"documents removed", [&] { held->RemoveCrawledArticles(); }, kErrorNoSuchCrawler},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      EXPECT_EQ(ErrorCodeOf(row.call), row.code);
    }
    EXPECT_EQ(held->GetNextScheduledTime(), 0) << "no schedule's job was made";
  }
}

}  // namespace
}  // namespace Toveld::Testing
