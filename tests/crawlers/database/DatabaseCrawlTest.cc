// The database crawl: rows become documents with typed attributes, the
// role columns, the last-crawl-time marker and its repetition, body types
// and files under the root directory.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "collections/CrawlerTypeHook.h"
#include "crawlers/base/RunningCrawls.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/database/DatabaseCrawlerFixture.h"
#include "tests/crawlers/database/FakeAdoConnection.h"
#include "tests/support/LastCrawlTimeRule.h"

namespace Toveld::Testing {
namespace {

class DatabaseCrawlTest : public DatabaseCrawlerFixture {
 protected:
  DatabaseCrawlTest() {
    Sql({u"create table docs(__URL varchar(50), __body varchar(200), num integer, stamp timestamp, price double, "
         u"name varchar(20), big bigint, note text)",
         u"insert into docs values('http://a/', 'alpha text', 7, '2020-05-06 07:08:09', 2.5, 'x', 1, 'n')",
         u"insert into docs values('http://b/', 'alpha text', 7, '2020-05-06 07:08:09', 2.5, 'x', 1, 'n')",
         u"insert into docs values('http://c/', 'gamma', -3, NULL, 0.1, NULL, 2, NULL)"});
  }

  std::vector<std::string> OfferedUrls() {
    std::vector<std::string> urls;
    for (OfferedDocument& document : recording.offered) urls.push_back(document.attributes["__url"]);
    return urls;
  }

  RecordingCollection recording{*collection};
};

std::string LocalTimeText(int year, int month, int day, int hour, int minute, int second) {
  struct tm broken = {};
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = hour;
  broken.tm_min = minute;
  broken.tm_sec = second;
  broken.tm_isdst = -1;
  return std::to_string(mktime(&broken));
}

TEST_F(DatabaseCrawlTest, RowsBecomeDocumentsWithTypedAttributes) {
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from docs where __url <> 'http://b/'", recording);
  Crawl(*crawler, recording);

  ASSERT_EQ(OfferedUrls(), (std::vector<std::string>{"http://a/", "http://c/"}));
  const OfferedDocument& a = recording.offered[0];
  EXPECT_EQ(a.text, "alpha text");
  EXPECT_EQ(a.attributes, (std::map<std::string, std::string>{{"__url", "http://a/"},
                                                              {"__crawler", "rows"},
                                                              {"num", "7"},
                                                              {"stamp", LocalTimeText(2020, 5, 6, 7, 8, 9)},
                                                              {"price", "2.5"},
                                                              {"name", "x"}}));
  // NULL columns add nothing; big integers are no attributes.
  EXPECT_EQ(recording.offered[1].attributes,
            (std::map<std::string, std::string>{
                {"__url", "http://c/"}, {"__crawler", "rows"}, {"num", "-3"}, {"price", "0.1"}}));
  EXPECT_EQ(Statistics(*crawler)[2], 2);
  EXPECT_EQ(Statistics(*crawler)[3], 2);

  // Without the marker every row is offered again: unchanged rows count as
  // offered, the same content under another URL as a duplicate.
  recording.offered.clear();
  crawler->SetSql(u"select * from docs");
  Crawl(*crawler, recording);
  EXPECT_EQ(OfferedUrls(), (std::vector<std::string>{"http://a/", "http://b/", "http://c/"}));
  EXPECT_EQ(recording.offered[0].result, 2);
  EXPECT_EQ(recording.offered[1].result, 1);
  const std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(std::vector<int32_t>(statistics.begin() + 2, statistics.end()), (std::vector<int32_t>{3, 2, 0, 0, 1, 0}));
  EXPECT_GT(statistics[0], 0);
  EXPECT_GE(statistics[1], statistics[0]);
}

// A URL names one document: of two rows with one URL, read in one
// statement, the later one's text is the document's.
TEST_F(DatabaseCrawlTest, TwoRowsOfOneUrlLeaveOneDocumentOfTheLaterRow) {
  Sql({u"create table dup(__url text, __body text)", u"insert into dup values('w:dup', 'the earlier row of apples')",
       u"insert into dup values('w:dup', 'the later row of oranges')",
       u"insert into dup values('w:other', 'a row of its own')"});
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from dup", recording);
  Crawl(*crawler, recording);
  ASSERT_EQ(OfferedUrls(), (std::vector<std::string>{"w:dup", "w:dup", "w:other"}));
  EXPECT_EQ(collection->GetNumberOfDocuments(kLanguageAll), 2);
  const auto found = [&](const WString& word) {
    QueryRequest request;
    request.query = word;
    SearchResultSet results;
    return collection->Search(request, 1, 10, results) ? results.numberOfResults : 0;
  };
  EXPECT_EQ(found(u"apples"), 0);
  EXPECT_EQ(found(u"oranges"), 1);
  EXPECT_EQ(found(u"row"), 2);
}

// Role columns missing or in conflict make a statement the crawl cannot
// use: a failure, counted, reported and keeping the last crawl time. A role
// column of another type than text gives no document for each row, each
// row counted as an error.
TEST_F(DatabaseCrawlTest, MissingConflictingOrMistypedRoleColumnsAddNothing) {
  const std::string unusable = "In Collection News crawler rows could not use its SQL statement: ";
  const struct {
    const char16_t* sql;
    std::string failure;
    std::vector<std::string> skipped;
  } cases[] = {
      {u"select __url, __body, name as __filename from docs",
       unusable + "SQL statement defines both a body and a filename for crawler rows", {}},
      {u"select __url, name from docs", unusable + "SQL statement does not define a body or filename for crawler rows",
       {}},
      {u"select __body from docs", unusable + "SQL statement does not define a url for crawler rows", {}},
      {u"select __url, num as __body from docs", "",
       {"Row <http://a/> skipped: __body must be a string type (crawler=rows)",
        "Row <http://b/> skipped: __body must be a string type (crawler=rows)",
        "Row <http://c/> skipped: __body must be a string type (crawler=rows)"}},
      {u"select __url, price as __filename from docs", "",
       {"Row <http://a/> skipped: __filename must be a string type (crawler=rows)",
        "Row <http://b/> skipped: __filename must be a string type (crawler=rows)",
        "Row <http://c/> skipped: __filename must be a string type (crawler=rows)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.sql));
    recording.log.Clear();
    const size_t generalLog = server.GeneralLogLines().size();
    Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(c.sql, recording);
    const int32_t lastCrawlTime = crawler->GetLastCrawlTime();
    Crawl(*crawler, recording);
    EXPECT_EQ(recording.LinesOf(2), c.skipped);
    EXPECT_TRUE(recording.offered.empty());
    EXPECT_TRUE(recording.removed.empty());
    const std::vector<int32_t> statistics = Statistics(*crawler);
    EXPECT_EQ(statistics[2], c.skipped.empty() ? 0 : 3);
    EXPECT_EQ(statistics[7], c.failure.empty() ? 3 : 1);
    if (!c.failure.empty()) {
      EXPECT_TRUE(recording.log.Has(1, c.failure)) << recording.AllLines();
      EXPECT_EQ(server.GeneralLogLines().substr(generalLog).find(c.failure), 0u) << server.GeneralLogLines();
      EXPECT_EQ(crawler->GetLastCrawlTime(), lastCrawlTime);
    }
  }
}

TEST_F(DatabaseCrawlTest, TextColumnsGiveTheBodyTheTitleAndAttributes) {
  // SQLite gives TEXT to every text column; the driver reports it as long
  // 8-bit text, which the provider hands over as long wide text.
  Sql({u"create table packages(__url text, __body text, __title text, section text)",
       u"insert into packages values('pkg:zlib1g', 'compression library for deflate data streams', 'zlib1g', 'libs')",
       u"insert into packages values('pkg:curl', 'command line tool for transferring data', 'curl', 'web')",
       u"insert into packages values('pkg:vim', 'vi improved, a text editor', 'vim', 'editors')"});
  recording.recorded = {u"__url", u"__title", u"section"};
  // Returned with results and searched as a whole value.
  collection->AddAttribute2(u"section", u"section", true, false, false, 0, false);
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from packages", recording);
  Crawl(*crawler, recording);
  EXPECT_TRUE(recording.LinesOf(2).empty()) << recording.AllLines();
  ASSERT_EQ(OfferedUrls(), (std::vector<std::string>{"pkg:zlib1g", "pkg:curl", "pkg:vim"}));
  EXPECT_EQ(recording.offered[1].text, "command line tool for transferring data");
  EXPECT_EQ(recording.offered[1].attributes,
            (std::map<std::string, std::string>{{"__url", "pkg:curl"}, {"__title", "curl"}, {"section", "web"}}));
  EXPECT_EQ(Statistics(*crawler)[3], 3);

  const auto search = [&](const WString& query, const WString& filters) {
    QueryRequest request;
    request.query = query;
    request.filters = filters;
    SearchResultSet results;
    collection->Search(request, 1, 10, results);
    std::vector<std::string> urls;
    for (const ResultHit& hit : results.results) {
      for (const Ref<DocAttribute>& attribute : hit.attributes) {
        if (attribute->name == u"__url") urls.push_back(ToUtf8String(attribute->value));
      }
    }
    return urls;
  };
  EXPECT_EQ(search(u"transferring", u""), std::vector<std::string>{"pkg:curl"});
  EXPECT_EQ(search(u"data", u"").size(), 2u);
  EXPECT_EQ(search(u"data", u"@section : libs"), std::vector<std::string>{"pkg:zlib1g"});
}

TEST_F(DatabaseCrawlTest, TheMarkerRunsTheStatementAgainUntilARunIsEmpty) {
  Sql({u"create table changes(__url varchar(50), __body varchar(50), stamp varchar(30))",
       u"insert into changes values('http://p/', 'past one', '2001-01-01 00:00:00')",
       u"insert into changes values('http://q/', 'past two', '2002-01-01 00:00:00')"});
  // The first marker is replaced, the second stays in the statement.
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(
      u"select __url, __body, lct, second from (select [[LCT]] as lct, '[[LCT]]' as second, * from changes) "
      u"where stamp > lct",
      recording);
  Crawl(*crawler, recording);
  ASSERT_EQ(OfferedUrls(), (std::vector<std::string>{"http://p/", "http://q/"}));
  EXPECT_EQ(recording.offered[0].attributes["lct"], "1970-01-01 00:00:00");
  EXPECT_EQ(recording.offered[0].attributes["second"], "[[LCT]]");
  // The second run, after the last crawl time, found nothing.
  EXPECT_EQ(Statistics(*crawler)[2], 2);

  recording.offered.clear();
  Crawl(*crawler, recording);
  EXPECT_TRUE(recording.offered.empty());

  // Removing everything first makes the marker stand for 1970 again.
  crawler->SetDeleteBeforeCrawl(true);
  Crawl(*crawler, recording);
  EXPECT_EQ(recording.removed, (std::vector<std::string>{"__crawler=rows"}));
  EXPECT_EQ(OfferedUrls(), (std::vector<std::string>{"http://p/", "http://q/"}));
  EXPECT_EQ(recording.offered[0].attributes["lct"], "1970-01-01 00:00:00");
}

// Rows that every run selects again (stamped after any time the marker can
// stand for) are read twice: the second run reads nothing new, and the
// crawl ends there.
TEST_F(DatabaseCrawlTest, RowsThatKeepMatchingAreReadTwiceAndTheCrawlEnds) {
  Sql({u"create table future(__url varchar(50), __body varchar(50), stamp varchar(30))",
       u"insert into future values('http://f/', 'one', '2999-01-01 00:00:00')",
       u"insert into future values('http://g/', 'two', '2999-01-01 00:00:00')"});
  Ref<DatabaseCrawlerImpl> crawler =
      MakeCrawler(u"select __url, __body from future where stamp > [[LCT]]", recording);
  // Should the crawl not end by itself.
  recording.afterAdd = [&] {
    if (recording.offered.size() == 10) crawler->Stop();
  };
  Crawl(*crawler, recording);
  EXPECT_EQ(OfferedUrls(), (std::vector<std::string>{"http://f/", "http://g/", "http://f/", "http://g/"}));
  EXPECT_EQ(Statistics(*crawler)[2], 4);
  EXPECT_EQ(Statistics(*crawler)[7], 0);
  EXPECT_GT(crawler->GetLastCrawlTime(), 0);
}

// Another program inserts a row every 10 ms, stamped in milliseconds,
// while smart crawls select the rows newer than the last crawl time: every
// row is read, none more than three times (twice but at the turn of a
// second), and a crawl ends once a run reads no row the run before it had
// not.
TEST_F(DatabaseCrawlTest, ARowWrittenWhileCrawlsRunIsReadAtLeastOnceAndAFewTimesAtMost) {
  Sql({u"pragma journal_mode=wal", u"create table items(__url text, __body text, modified text)"});
  Ref<DatabaseCrawlerImpl> crawler =
      MakeCrawler(u"select __url, __body from items where modified > [[LCT]]", recording);
  // Should a crawl not end by itself.
  recording.afterAdd = [&] {
    if (recording.offered.size() == 5000) crawler->Stop();
  };
  int inserted = 0;
  std::thread writer([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < end) {
      const WString number = UTF8ToWide(std::to_string(inserted++));
      Sql({u"insert into items values('http://w/" + number + u"', 'row " + number +
           u"', strftime('%Y-%m-%d %H:%M:%f', 'now'))"});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Crawl(*crawler, recording);
  writer.join();
  // The first crawl ended while the table was written, or after; the next
  // one reads what came after its last run began.
  Crawl(*crawler, recording);
  EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
  EXPECT_EQ(Statistics(*crawler)[7], 0);
  std::map<std::string, int> reads;
  for (const std::string& url : OfferedUrls()) ++reads[url];
  EXPECT_EQ(reads.size(), static_cast<size_t>(inserted));
  int most = 0;
  for (const auto& [url, count] : reads) most = std::max(most, count);
  EXPECT_LE(most, 3) << recording.offered.size() << " rows read for " << inserted;
}

// Rows the crawl cannot use are not passed over in silence: each one is
// counted as an error and told at level 2 with its URL and the column.
// A row without a document (a NULL or binary body, no URL, a file name
// while the crawler has no root directory) is skipped; a column without a
// usable value (binary data, a number that is none or out of its type's
// range, a BLOB in a text column) is left out of the row's document.
TEST_F(DatabaseCrawlTest, RowsTheCrawlCannotUseAreCountedAndToldWithTheirUrlAndColumn) {
  const std::string outside = data.Child("private.txt");
  WriteWholeFile(outside, "private words");
  Sql({u"create table odd(__url text, body text, bin blob, num integer, note text)",
       u"insert into odd values('http://null/', NULL, NULL, 1, 'n')",
       u"insert into odd values('http://hexblob/', x'626c6f62', NULL, 2, 'n')",
       u"insert into odd values('http://text/', 'fine text', x'00ff', 'notanumber', x'6e')",
       u"insert into odd values('http://big/', 'more text', NULL, 9000000000, 'n')",
       u"insert into odd values(NULL, 'no address', NULL, 3, 'n')"});
  recording.recorded = {u"__url", u"num", u"note", u"bin"};
  using Attributes = std::map<std::string, std::string>;
  const struct {
    WString sql;
    std::vector<Attributes> offered;
    std::vector<std::string> lines;
    int32_t errors;
  } cases[] = {
      {u"select __url, body as __body from odd",
       {{{"__url", "http://text/"}}, {{"__url", "http://big/"}}},
       {"Row <http://null/> skipped: __body is NULL (crawler=rows)",
        "Row <http://hexblob/> skipped: __body must be a string type (crawler=rows)",
        "Row skipped: __url is NULL (crawler=rows)"},
       3},
      {u"select __url, bin as __body from odd where __url = 'http://text/'",
       {},
       {"Row <http://text/> skipped: __body must be a string type (crawler=rows)"},
       1},
      {u"select __url, body as __body, bin, num, note from odd where __url in ('http://text/', 'http://big/')",
       {{{"__url", "http://text/"}}, {{"__url", "http://big/"}, {"note", "n"}}},
       {"Row <http://text/>: column bin left out: binary data is no attribute value (crawler=rows)",
        "Row <http://text/>: column num left out: its value is not of the column's type (crawler=rows)",
        "Row <http://text/>: column note left out: its value is not of the column's type (crawler=rows)",
        "Row <http://big/>: column num left out: its value is not of the column's type (crawler=rows)"},
       2},
      {u"select 'http://private/' as __url, '" + UTF8ToWide(outside) + u"' as __filename",
       {},
       {"Row <http://private/> skipped: __filename names a file, and the crawler has no root directory "
        "(setRootDirectory) to find it under (crawler=rows)"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.sql));
    recording.offered.clear();
    recording.log.Clear();
    Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(c.sql, recording);
    Crawl(*crawler, recording);
    std::vector<Attributes> offered;
    for (const OfferedDocument& document : recording.offered) offered.push_back(document.attributes);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(recording.LinesOf(2), c.lines);
    EXPECT_EQ(Statistics(*crawler)[7], c.errors);
    EXPECT_NE(recording.LinesOf(1).back().find(", errors " + std::to_string(c.errors)), std::string::npos);
  }
}

// A crawl stopped half way keeps the last crawl time the marker reads, on
// disk too: the next smart crawl, before or after a restart, selects every
// row the stopped one did not reach. Only a crawl that read all its rows
// moves it.
TEST_F(DatabaseCrawlTest, AStoppedCrawlKeepsTheLastCrawlTimeSoTheNextOneFindsEveryRow) {
  Sql({u"create table items(__url varchar(50), __body varchar(50), modified varchar(30))",
       u"insert into items values('http://r/1', 'one', '2001-01-01 00:00:00')",
       u"insert into items values('http://r/2', 'two', '2002-01-01 00:00:00')",
       u"insert into items values('http://r/3', 'three', '2003-01-01 00:00:00')",
       u"insert into items values('http://r/4', 'four', '2004-01-01 00:00:00')"});
  const std::vector<std::string> every = {"http://r/1", "http://r/2", "http://r/3", "http://r/4"};
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "the same crawler");
    recording.offered.clear();
    Ref<DatabaseCrawlerImpl> crawler =
        MakeCrawler(u"select __url, __body from items where modified > [[LCT]] order by __url", recording);
    crawler->RemoveCrawledArticles();
    recording.afterAdd = [&] {
      if (recording.offered.size() == 2) crawler->Stop();
    };
    Crawl(*crawler, recording);
    recording.afterAdd = nullptr;
    ASSERT_EQ(OfferedUrls(), (std::vector<std::string>{"http://r/1", "http://r/2"}));
    EXPECT_EQ(crawler->GetLastCrawlTime(), 0);

    if (restart) {
      int32_t type = 0;
      crawler = Ref<DatabaseCrawlerImpl>(static_cast<DatabaseCrawlerImpl*>(
          LoadDatabaseCrawler(OpenCrawlerFile(collection->GetDirectory(), u"rows", type), &recording).get()));
      EXPECT_EQ(crawler->GetLastCrawlTime(), 0);
    }
    recording.offered.clear();
    Crawl(*crawler, recording);
    EXPECT_EQ(OfferedUrls(), every);
    EXPECT_GT(crawler->GetLastCrawlTime(), 0);

    recording.offered.clear();
    Crawl(*crawler, recording);
    EXPECT_TRUE(recording.offered.empty());
  }
}

// A row changed while the crawl reads on, after the statement has read
// past it, is newer than the time the statement began: the marker's next
// run selects it again, and its change is indexed.
TEST_F(DatabaseCrawlTest, ARowChangedAfterTheStatementReadItIsSelectedAgain) {
  Sql({u"create table items(__url varchar(50), __body varchar(50), modified varchar(30))",
       u"insert into items values('http://r/1', 'one', '2001-01-01 00:00:00')",
       u"insert into items values('http://r/2', 'two', '2002-01-01 00:00:00')",
       u"insert into items values('http://r/3', 'three', '2003-01-01 00:00:00')"});
  Ref<DatabaseCrawlerImpl> crawler =
      MakeCrawler(u"select __url, __body from items where modified > [[LCT]] order by __url", recording);
  recording.afterAdd = [&] {
    if (recording.offered.size() != 1) return;
    // The statement began before the first row came; the change is made in
    // a later second, as the table's times count them.
    const time_t seen = time(nullptr);
    while (time(nullptr) == seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Sql({u"update items set __body = 'one changed', modified = datetime('now') where __url = 'http://r/1'"});
  };
  Crawl(*crawler, recording);
  recording.afterAdd = nullptr;
  EXPECT_EQ(Statistics(*crawler)[7], 0);
  Crawl(*crawler, recording);
  std::vector<std::string> first;
  for (OfferedDocument& document : recording.offered) {
    if (document.attributes["__url"] == "http://r/1") first.push_back(document.text);
  }
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), "one changed");
  EXPECT_EQ(first.front(), "one");
}

// A crawl the server's stop can wait for no longer (held here in the
// collection's add): the stop writes its statistics with the time the
// crawl ended with the server, not the 0 of a crawl that still runs.
TEST_F(DatabaseCrawlTest, TheStopWritesTheStatisticsOfACrawlItCannotWaitForWithTheirEndTime) {
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select __url, __body from docs order by __url", recording);
  std::atomic<bool> adding{false};
  std::atomic<bool> release{false};
  recording.afterAdd = [&] {
    adding = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  crawler->Start(false);
  while (!adding) std::this_thread::yield();
  struct Reopen {
    ~Reopen() { ReopenCrawlsForTesting(); }
  } reopen;
  EXPECT_FALSE(EndRunningCrawls(std::chrono::milliseconds(50)));
  {
    Ref<InputStream> in = collection->GetDirectory()->OpenInput(u"rows.stats");
    std::vector<int32_t> saved;
    for (int i = 0; i < kDatabaseCrawlStatistics.count; ++i) saved.push_back(static_cast<int32_t>(in->ReadVInt()));
    EXPECT_GT(saved[0], 0);
    EXPECT_GE(saved[1], saved[0]);
    EXPECT_EQ(saved[2], 0);
  }
  release = true;
  recording.WaitForRelease();
  EXPECT_EQ(Statistics(*crawler)[2], 1);
}

TEST_F(DatabaseCrawlTest, TheLastCrawlTimeIsWhenTheStatementOfTheLastCompleteCrawlBegan) {
  const WString sql = u"select __url, __body from docs order by __url";
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(sql, recording);
  CrawlerSteps steps;
  steps.exactStart = false;
  steps.lastCrawlTime = [&] { return crawler->GetLastCrawlTime(); };
  steps.lastCrawl = [&] {
    const std::vector<int32_t> statistics = Statistics(*crawler);
    return std::pair(statistics[0], statistics[1]);
  };
  steps.crawlToEnd = [&] { Crawl(*crawler, recording); };
  steps.crawlStopped = [&] {
    recording.offered.clear();
    recording.afterAdd = [&] { crawler->Stop(); };
    Crawl(*crawler, recording);
    recording.afterAdd = nullptr;
    EXPECT_EQ(recording.offered.size(), 1u);
  };
  steps.crawlFailed = [&] {
    crawler->SetSql(u"select __url, __body from missing");
    Crawl(*crawler, recording);
    EXPECT_EQ(Statistics(*crawler)[7], 1);
    crawler->SetSql(sql);
  };
  steps.crawlIndexFails = [&] {
    recording.indexWritesFail = true;
    Crawl(*crawler, recording);
    recording.indexWritesFail = false;
  };
  steps.errors = [&] { return Statistics(*crawler)[7]; };
  steps.generalLog = [&] { return server.GeneralLogLines(); };
  steps.reload = [&] {
    int32_t type = 0;
    crawler = Ref<DatabaseCrawlerImpl>(static_cast<DatabaseCrawlerImpl*>(
        LoadDatabaseCrawler(OpenCrawlerFile(collection->GetDirectory(), u"rows", type), &recording).get()));
  };
  ExpectTheLastCrawlTimeRule(steps);
}

TEST_F(DatabaseCrawlTest, OnlyALongUnicodeBodyWithABodyTypeIsParsedAsHtml) {
  const WString html = u"<html><head><title>T</title></head><body><p>Hello <b>bold</b> world</p></body></html>";
  const struct {
    DataTypeEnum type;
    int32_t bodyType;
    bool parsed;
  } cases[] = {{adLongVarWChar, 1, true}, {adLongVarWChar, 0, false}, {adVarWChar, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type * 10 + c.bodyType);
    recording.offered.clear();
    FakeAdoConnection fake({{u"__url", adVarWChar}, {u"__body", c.type}});
    fake.AddRow({Text(u"http://h/"), Text(html)});
    Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select", recording);
    crawler->SetConnectionFactory(fake.Factory());
    crawler->SetBodyType(c.bodyType);
    Crawl(*crawler, recording);
    ASSERT_EQ(recording.offered.size(), 1u);
    const std::string& text = recording.offered[0].text;
    if (c.parsed) {
      EXPECT_NE(text.find("Hello"), std::string::npos) << text;
      EXPECT_EQ(text.find("<b>"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, ToUtf8String(html));
    }
    EXPECT_EQ(recording.offered[0].attributes["__url"], "http://h/");
  }
}

TEST_F(DatabaseCrawlTest, FilesAreParsedFromTheRootDirectoryAndNeverFromOutsideIt) {
  const std::string root = data.Child("files");
  std::filesystem::create_directories(root);
  WriteWholeFile(root + "/a.txt", "alpha words");
  WriteWholeFile(root + "/notes.unmapped", "words no parser takes");
  WriteWholeFile(data.Child("secret.txt"), "secret words");
  std::filesystem::create_symlink(data.Child("secret.txt"), root + "/link.txt");
  Sql({u"create table files(__url varchar(50), __filename varchar(50))",
       u"insert into files values('http://1/', 'a.txt')",
       u"insert into files values('http://2/', '/a.txt')",
       u"insert into files values('http://3/', '../secret.txt')",
       u"insert into files values('http://4/', 'link.txt')",
       u"insert into files values('http://5/', NULL)",
       u"insert into files values('http://6/', 'missing.txt')",
       u"insert into files values('http://7/', 'notes.unmapped')"});
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from files", recording);
  crawler->SetRootDirectory(UTF8ToWide(root));
  EXPECT_EQ(crawler->GetRootDirectory(), UTF8ToWide(root + "/"));
  Crawl(*crawler, recording);

  ASSERT_EQ(OfferedUrls(), (std::vector<std::string>{"http://1/", "http://2/"}));
  EXPECT_NE(recording.offered[0].text.find("alpha"), std::string::npos);
  EXPECT_NE(recording.offered[1].text.find("alpha"), std::string::npos);
  EXPECT_EQ(recording.LinesOf(2),
            (std::vector<std::string>{
                "Row <http://3/> skipped: " + root + "/../secret.txt is not a file under the root directory "
                "(crawler=rows)",
                "Row <http://4/> skipped: " + root + "/link.txt is not a file under the root directory (crawler=rows)",
                "Row <http://5/> skipped: __filename is NULL (crawler=rows)",
                "Row <http://6/> skipped: " + root + "/missing.txt is not a file under the root directory "
                "(crawler=rows)",
                "No parser found for mime type unkown/unkown (document " + root + "/notes.unmapped)",
                "Row <http://7/> skipped: " + root + "/notes.unmapped gives no document (crawler=rows)"}));
  EXPECT_EQ(Statistics(*crawler)[2], 7);
  EXPECT_EQ(Statistics(*crawler)[7], 5);
}

}  // namespace
}  // namespace Toveld::Testing
