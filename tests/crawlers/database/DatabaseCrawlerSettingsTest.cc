// The database crawler's preview, its failures to connect or to run its
// statement, its secrets (connection string, password, ".crawler" part in
// every version) and the texts it composes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "collections/CrawlerTypeHook.h"
#include "crawlers/database/DatabaseConnectionString.h"
#include "crawlers/database/LastCrawlTimeMarker.h"
#include "platform/ado/OdbcConnection.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/crawlers/database/DatabaseCrawlerFixture.h"
#include "tests/crawlers/database/FakeAdoConnection.h"

namespace Toveld::Testing {
namespace {

using Rows = std::vector<std::vector<WString>>;

// Adds access to the file "rows.crawler" in the folder of the collection "News": tests read its
// raw bytes, write it in older layouts, or load a second crawler from it. MakeCrawler names its
// crawler "rows" too, so Load also finds what such a crawler saved.
class DatabaseCrawlerSettingsTest : public DatabaseCrawlerFixture {
 protected:
  // The bytes of the crawler's ".crawler" file.
  std::string CrawlerFileBytes() {
    std::ifstream in(ToUtf8String(FolderOf(u"News")) + "/rows.crawler", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Writes "rows.crawler": type 2, the common part of version 7, then
  // `part`.
  void WriteCrawlerFile(const std::function<void(OutputStream&)>& part) {
    // `part` has to begin with its own version number, as the loader needs that to know which
    // fields follow. The stream is closed here, so a test can call Load right after.
    Ref<OutputStream> out = collection->GetDirectory()->CreateOutput(u"rows.crawler");
    out->WriteVInt(2);
    out->WriteVInt(7);
    out->WriteString(u"rows");
    for (uint32_t value : {0u, 1u, 0u, 0u, 0u, 0u, 1u}) out->WriteVInt(value);
    part(*out);
    out->Close();
  }
  // Builds a separate crawler from the file, so a test sees what was really saved and not what the
  // first crawler still holds in memory.
  Ref<DatabaseCrawlerImpl> Load() {
    int32_t type = 0;
    Ref<ICrawler> crawler = LoadDatabaseCrawler(OpenCrawlerFile(collection->GetDirectory(), u"rows", type), &recording);
    return Ref<DatabaseCrawlerImpl>(static_cast<DatabaseCrawlerImpl*>(crawler.get()));
  }
  // Gives the message of the database error the preview raises. A preview that raises nothing
  // fails the test and gives an empty string; an exception of another type is not caught here.
  static WString PreviewError(DatabaseCrawlerImpl& crawler) {
    std::vector<WString> columns;
    Rows rows;
    try {
      crawler.GetTestResults(columns, rows);
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, kErrorDatabase);
      return e.message;
    }
    ADD_FAILURE() << "no error";
    return WString();
  }

  // The base constructor has already opened `collection` when this is initialized, and this member
  // is destroyed before the base destructor lets the collection go, so the reference inside stays
  // valid.
  RecordingCollection recording{*collection};
};

TEST_F(DatabaseCrawlerSettingsTest, ThePreviewShowsFiveRowsAsTextAndChangesNothing) {
  // 150 characters are more than the preview shows of a value: the expected text is the first 100
  // followed by " ...".
  const WString longText(150, u'v');
  // Six rows, so that the missing 'u6' proves the limit of five. The NULL body of 'u2' must come
  // out as "<unknown>", which differs from the "--null--" expected for an empty value further
  // down.
  Sql({u"create table t(__url varchar(20), __body varchar(200), n integer)",
       u"insert into t values('u1', '" + longText + u"', 1)", u"insert into t values('u2', NULL, 2)",
       u"insert into t values('u3', 'c', 3)", u"insert into t values('u4', 'd', 4)",
       u"insert into t values('u5', 'e', 5)", u"insert into t values('u6', 'f', 6)"});
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from t", recording);
  // Both vectors start with old content, to show that the preview replaces it and does not append.
  std::vector<WString> columns{u"stale"};
  Rows rows{{u"stale"}};
  crawler->GetTestResults(columns, rows);
  EXPECT_EQ(columns, (std::vector<WString>{u"__url", u"__body", u"n"}));
  EXPECT_EQ(rows, (Rows{{u"u1", WString(100, u'v') + u" ...", u"1"},
                        {u"u2", u"<unknown>", u"2"},
                        {u"u3", u"c", u"3"},
                        {u"u4", u"d", u"4"},
                        {u"u5", u"e", u"5"}}));
  // A preview is not a crawl: no document is offered, the statistics stay at 0 and the last crawl
  // time does not move.
  EXPECT_TRUE(recording.offered.empty());
  EXPECT_EQ(Statistics(*crawler), std::vector<int32_t>(kDatabaseCrawlStatistics.count, 0));
  EXPECT_EQ(crawler->GetLastCrawlTime(), 0);

  // A result without rows still gives its column names, and the rows of the preview before are
  // cleared.
  crawler->SetSql(u"select * from t where n > 99");
  crawler->GetTestResults(columns, rows);
  EXPECT_EQ(columns, (std::vector<WString>{u"__url", u"__body", u"n"}));
  EXPECT_TRUE(rows.empty());

  // An empty value, which no ODBC column gives.
  FakeAdoConnection fake({{u"__url", adVarWChar}, {u"__body", adVarWChar}});
  fake.AddRow({Text(u"u"), Empty()});
  crawler->SetConnectionFactory(fake.Factory());
  crawler->GetTestResults(columns, rows);
  EXPECT_EQ(rows, (Rows{{u"u", u"--null--"}}));
}

// A crawl that cannot connect, whose connection cannot even be made, or
// whose statement the database refuses is an error: counted, told in the
// general log and at level 1, and the last crawl time stays, so that the
// next crawl selects the rows this one did not reach.
TEST_F(DatabaseCrawlerSettingsTest, ABadConnectionOrStatementIsAnErrorThatKeepsTheLastCrawlTime) {
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from nosuch", recording);
  ASSERT_EQ(crawler->GetLastCrawlTime(), 0);

  FakeAdoConnection unreadable({{u"__url", adVarWChar}, {u"__body", adVarWChar}});
  const std::string failed = "In Collection News crawler rows could not ";
  const std::string connect = "connect to " + ToUtf8String(ConnectionString("/nonexistent-folder/x.db")) +
                              " (user=reader): ";
  // The cases share one crawler and run in this order, each building on the settings left by the
  // one before. The user name "reader" and the wrong path set by the first are still there in the
  // second, which is why both expect the same `connect` text.
  const struct {
    const char* name;
    std::function<void()> spoil;
    std::string line;
    std::vector<std::string> detail;
  } cases[] = {
      {"a wrong path",
       [&] {
         crawler->SetConnectionString(ConnectionString("/nonexistent-folder/x.db"));
         crawler->SetUserName(u"reader");
       },
       failed + connect + "[SQLite]connect failed", {"Error number: e%09[SQLite]connect failed"}},
      {"no connection made",
       [&] {
         // The code this factory returns is the one the log line shows in hexadecimal. Without a
         // connection there is no driver error to list, so no line of level 3 is expected.
         crawler->SetConnectionFactory([](Connection** out) {
           *out = nullptr;
           return E_OUTOFMEMORY;
         });
       },
       failed + connect + "no connection could be made (0x8007000e)", {}},
      {"a refused statement",
       [&] {
         // Undoes the factory and the path of the cases before, so that the connection opens and
         // the failure comes from the missing table.
         crawler->SetConnectionFactory(&OdbcConnection::Create);
         crawler->SetConnectionString(ConnectionString());
       },
       failed + "execute its SQL statement: [SQLite]no such table: nosuch (1)",
       {"Error number: 1%09[SQLite]no such table: nosuch (1)"}},
      {"an unreadable row",
       [&] {
         // Here connecting and executing both succeed and the failure comes while the rows are
         // read. That must count as an error like the others, even though a readable row was there
         // too.
         unreadable.AddRow({Text(u"http://a/"), Text(u"a")});
         unreadable.AddRow({Text(u"http://b/"), Text(u"b")});
         unreadable.MakeRowUnreadable(1);
         crawler->SetConnectionFactory(unreadable.Factory());
       },
       failed + "read the rows of its SQL statement: the next row cannot be read (0x80004005)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    // The captured log is emptied for each case, but the general log keeps growing. Its length is
    // noted before the crawl, and only the text added after that point is compared, which also
    // proves that nothing else was written there.
    recording.log.Clear();
    const size_t generalLog = server.GeneralLogLines().size();
    Crawl(*crawler, recording);
    EXPECT_TRUE(recording.log.Has(1, c.line)) << recording.AllLines();
    EXPECT_EQ(server.GeneralLogLines().substr(generalLog), c.line + "\n");
    EXPECT_EQ(recording.LinesOf(3), c.detail);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the last line of level 1 begins with "Crawl Ended ".
    EXPECT_EQ(recording.LinesOf(1).back().rfind("Crawl Ended ", 0), 0u);
    EXPECT_NE(recording.LinesOf(1).back().find(", errors 1"), std::string::npos) << recording.LinesOf(1).back();
    EXPECT_EQ(crawler->GetStatus(), CRAWLER_STOPPED);
    const std::vector<int32_t> statistics = Statistics(*crawler);
    EXPECT_GT(statistics[1], 0);
    // Index 7 is the count of errors. It is 1 after every case and not 1, 2, 3, 4, so each crawl
    // starts counting anew.
    EXPECT_EQ(statistics[7], 1);
    EXPECT_EQ(crawler->GetLastCrawlTime(), 0);
  }
  // The time has to be unchanged in the saved file as well, since a crawler loaded later starts
  // from there.
  EXPECT_EQ(Load()->GetLastCrawlTime(), 0);
  // The last case left the fake connection in place. The preview needs the real driver again, to
  // give that driver's own error texts, which it words differently from the log: with a tab and a
  // closing <br>.
  crawler->SetConnectionFactory(&OdbcConnection::Create);
  EXPECT_EQ(PreviewError(*crawler), u"Database error: Error number: 1\t [SQLite]no such table: nosuch (1)<br>");
  crawler->SetConnectionString(ConnectionString("/nonexistent-folder/x.db"));
  EXPECT_EQ(PreviewError(*crawler), u"Database error: Error number: e\t [SQLite]connect failed<br>");
}

// The same factory makes a crawl end with an error in the test above. The preview raises nothing
// and leaves both vectors as the caller passed them, so here the old content must survive.
TEST_F(DatabaseCrawlerSettingsTest, WithoutAConnectionThePreviewGivesNothing) {
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select 1", recording);
  crawler->SetConnectionFactory([](Connection** out) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  });
  std::vector<WString> columns{u"kept"};
  Rows rows{{u"kept"}};
  crawler->GetTestResults(columns, rows);
  EXPECT_EQ(columns, std::vector<WString>{u"kept"});
  EXPECT_EQ(rows, Rows{{u"kept"}});
}

// The statistics file gives a loaded crawler its counts. The last crawl
// time is the one the crawler file keeps; in a file written before it was
// kept there (a part before version 7), the statistics' start time stands
// for it, as it did then. A statistics file of 7 values, from before the
// errors were counted, reads with 0 errors.
TEST_F(DatabaseCrawlerSettingsTest, TheStatisticsFileGivesALoadedCrawlerItsCountsAndLastCrawlTime) {
  Sql({u"create table t(__url varchar(20), __body varchar(20))", u"insert into t values('http://s/', 'stats')"});
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from t", recording);
  Crawl(*crawler, recording);
  const std::vector<int32_t> statistics = Statistics(*crawler);
  EXPECT_EQ(statistics[2], 1);
  // No settings were changed after the crawl, so equal counts and times show that the crawl itself
  // saved them.
  Ref<DatabaseCrawlerImpl> loaded = Load();
  EXPECT_EQ(Statistics(*loaded), statistics);
  EXPECT_EQ(loaded->GetLastCrawlTime(), crawler->GetLastCrawlTime());
  EXPECT_GE(loaded->GetLastCrawlTime(), statistics[0]);

  // Seven values, one fewer than the crawler now counts. The first is the start time, 1700000000,
  // which the loaded crawler must report as its last crawl time.
  const std::vector<int32_t> older = {1700000000, 1700000060, 4, 3, 0, 0, 1};
  {
    Ref<OutputStream> out = collection->GetDirectory()->CreateOutput(u"rows.stats");
    for (const int32_t value : older) out->WriteVInt(static_cast<uint32_t>(value));
    out->Close();
  }
  // Version 4 is below 7, so the loader has to turn to the statistics for the time. The strings
  // are user name, password, connection string, statement and root directory, followed by the flag
  // for deleting before a crawl; this version has no body type.
  WriteCrawlerFile([](OutputStream& out) {
    out.WriteVInt(4);
    for (const WString text : {u"", u"", u"DSN=x", u"select 1", u""}) out.WriteString(text);
    out.WriteVInt(0);
  });
  loaded = Load();
  // The expected statistics are the seven values from the file and a 0 for the errors.
  std::vector<int32_t> read = older;
  read.push_back(0);
  EXPECT_EQ(Statistics(*loaded), read);
  EXPECT_EQ(loaded->GetLastCrawlTime(), older[0]);
}

TEST_F(DatabaseCrawlerSettingsTest, UserAndPasswordCannotAddAttributesOfTheirOwn) {
  const std::string other = data.Child("other.db");
  Sql({u"create table t(__url varchar(20), __body varchar(20))", u"insert into t values('http://right/', 'r')"});
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from t", recording);
  // No final ';' after the property, and a user name that tries to name
  // another database.
  crawler->SetUserName(u";Database=" + UTF8ToWide(other) + u";");
  Crawl(*crawler, recording);
  ASSERT_EQ(recording.offered.size(), 1u);
  EXPECT_EQ(recording.offered[0].attributes["__url"], "http://right/");
  // Nothing in the test creates this file, so finding it would mean that the driver had opened the
  // path from the user name.
  EXPECT_FALSE(std::ifstream(other).good());

  // A ';' is added after the property only if the property is not empty and does not already end
  // with one. A closing brace inside a value is doubled and an opening one is left alone: p}w{
  // becomes {p}}w{}. Empty values still give both attributes.
  const struct {
    const char16_t* property;
    const char16_t* user;
    const char16_t* password;
    const char16_t* composed;
  } cases[] = {
      {u"DSN=a", u"u", u"p", u"DSN=a;UID={u};PWD={p};"},
      {u"DSN=a;", u"x;Database=b", u"p}w{", u"DSN=a;UID={x;Database=b};PWD={p}}w{};"},
      {u"", u"", u"", u"UID={};PWD={};"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeConnectionString(c.property, c.user, c.password), c.composed);
  }
}

TEST_F(DatabaseCrawlerSettingsTest, ThePasswordReachesTheDriverButNoLogLineNorTheFile) {
  const WString secret = u"S3cret-pw";
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select * from t", recording);
  // The connection string has a password of its own, with a ';' inside braces. Masking that
  // stopped at the first ';' would leave "side}" in the log, so the expected line has the whole
  // braced value replaced and x=1 after it intact.
  crawler->SetConnectionString(ConnectionString("/nonexistent-folder/x.db") + u";Password={in;side};x=1");
  crawler->SetPassword(secret);
  Crawl(*crawler, recording);
  EXPECT_TRUE(recording.log.Has(1, "In Collection News crawler rows could not connect to " +
                                       ToUtf8String(ConnectionString("/nonexistent-folder/x.db")) +
                                       ";Password=********;x=1 (user=): [SQLite]connect failed"))
      << recording.AllLines();
  EXPECT_EQ(server.GeneralLogLines().find("S3cret"), std::string::npos);
  EXPECT_EQ(recording.AllLines().find("S3cret"), std::string::npos) << recording.AllLines();
  EXPECT_EQ(recording.AllLines().find("in;side"), std::string::npos) << recording.AllLines();
  EXPECT_EQ(PreviewError(*crawler).find(u"S3cret"), WString::npos);
  // Neither the password nor the one in the connection string is in the
  // crawler's file.
  const std::string bytes = CrawlerFileBytes();
  EXPECT_EQ(bytes.find("S3cret"), std::string::npos);
  // Looks for the password's beginning as two-byte characters, low byte first, which the search
  // before this one would miss. The length 5 is needed because the text contains zero bytes, and a
  // string built without it would end after "S".
  EXPECT_EQ(bytes.find(std::string("S\0003\000c", 5)), std::string::npos);
  EXPECT_EQ(bytes.find("in;side"), std::string::npos);

  // Loaded again, the password and the connection string are what the
  // connection is opened with.
  Ref<DatabaseCrawlerImpl> loaded = Load();
  EXPECT_EQ(loaded->GetConnectionString(), ConnectionString("/nonexistent-folder/x.db") + u";Password={in;side};x=1");
  // The fake connection keeps the strings it is opened with, the one place where the test can see
  // the real password, since GetPassword does not give it.
  FakeAdoConnection fake({{u"__url", adVarWChar}, {u"__body", adVarWChar}});
  loaded->SetConnectionFactory(fake.Factory());
  std::vector<WString> columns;
  Rows rows;
  loaded->GetTestResults(columns, rows);
  ASSERT_EQ(fake.opened.size(), 1u);
  EXPECT_NE(fake.opened[0].find(u";PWD={S3cret-pw};"), WString::npos);

  // Names match in any case and with a blank before the '='. In the second row "}}" stands for a
  // brace within the value, so the value runs on to the single "}" after c. An empty password is
  // masked too, and a name without '=' has nothing to mask.
  const WString masked[][2] = {
      {u"DSN=a;PWD=x;UID=u", u"DSN=a;PWD=********;UID=u"},
      {u"pwd = {a;b}}c};DSN=a", u"pwd =********;DSN=a"},
      {u"Password=;Database=d;", u"Password=********;Database=d;"},
      {u"Data Source=x;PassWord", u"Data Source=x;PassWord"},
  };
  for (const auto& c : masked) EXPECT_EQ(MaskConnectionSecrets(c[0]), c[1]) << ToUtf8String(c[0]);
}

TEST_F(DatabaseCrawlerSettingsTest, GetPasswordGivesOnlyAPlaceholderThatSetPasswordIgnores) {
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select 1", recording);
  FakeAdoConnection fake({{u"__url", adVarWChar}});
  crawler->SetConnectionFactory(fake.Factory());
  std::vector<WString> columns;
  Rows rows;
  // Runs a preview and cuts the password out of the string the newest connection was opened with.
  // The 5 skips "PWD={" and the 2 drops the closing "};", so "UID={};PWD={first};" gives "first".
  // This relies on PWD being the last attribute.
  const auto passwordOpened = [&] {
    crawler->GetTestResults(columns, rows);
    const WString& opened = fake.opened.back();
    const size_t start = opened.find(u"PWD={") + 5;
    return opened.substr(start, opened.size() - start - 2);
  };
  EXPECT_EQ(crawler->GetPassword(), u"");
  crawler->SetPassword(u"first");
  EXPECT_EQ(crawler->GetPassword(), u"********");
  // Writing back what GetPassword returned must not replace the real password, so a caller can
  // read all settings and store them again unchanged. An empty string, in contrast, does clear it.
  crawler->SetPassword(u"********");
  EXPECT_EQ(passwordOpened(), u"first");
  crawler->SetPassword(u"");
  EXPECT_EQ(crawler->GetPassword(), u"");
  EXPECT_EQ(passwordOpened(), u"");
}

TEST_F(DatabaseCrawlerSettingsTest, AVersionFivePartWithAPlainPasswordIsReadAndSavedProtected) {
  Sql({u"create table t(__url varchar(20), __body varchar(20))", u"insert into t values('http://v5/', 'five')"});
  WriteCrawlerFile([&](OutputStream& out) {
    // In version 5 the password is an ordinary string after the user name, and the two numbers at
    // the end are the flag for deleting before a crawl and the body type. The flag is set so that
    // the crawl below saves the file.
    out.WriteVInt(5);
    out.WriteString(u"old-user");
    out.WriteString(u"plain-pw5");
    out.WriteString(ConnectionString());
    out.WriteString(u"select * from t");
    out.WriteString(u"/srv/files/");
    out.WriteVInt(1);
    out.WriteVInt(1);
  });
  Ref<DatabaseCrawlerImpl> crawler = Load();
  EXPECT_EQ(crawler->GetUserName(), u"old-user");
  EXPECT_EQ(crawler->GetPassword(), u"********");
  EXPECT_EQ(crawler->GetSql(), u"select * from t");
  EXPECT_EQ(crawler->GetRootDirectory(), u"/srv/files/");
  EXPECT_TRUE(crawler->GetDeleteBeforeCrawl());
  EXPECT_EQ(crawler->GetBodyType(), 1);
  Crawl(*crawler, recording);
  ASSERT_EQ(recording.offered.size(), 1u);
  EXPECT_EQ(recording.offered[0].attributes["__url"], "http://v5/");

  // The crawl saved the file (DeleteBeforeCrawl): version 6, protected.
  const std::string bytes = CrawlerFileBytes();
  EXPECT_EQ(bytes.find("plain-pw5"), std::string::npos);
  // Absence from the file could also mean that the password was lost. Loading the file again and
  // looking at the string used to connect shows that it can still be recovered, along with the
  // user name.
  Ref<DatabaseCrawlerImpl> reloaded = Load();
  FakeAdoConnection fake({{u"__url", adVarWChar}});
  reloaded->SetConnectionFactory(fake.Factory());
  std::vector<WString> columns;
  Rows rows;
  reloaded->GetTestResults(columns, rows);
  EXPECT_NE(fake.opened.at(0).find(u"UID={old-user};PWD={plain-pw5};"), WString::npos);
  EXPECT_EQ(reloaded->GetBodyType(), 1);
  EXPECT_EQ(reloaded->GetRootDirectory(), u"/srv/files/");
}

// A part of version 7 kept the connection string as written, a password
// in it too: it reads, and the next save protects it.
TEST_F(DatabaseCrawlerSettingsTest, AVersionSevenPartWithAPasswordInItsConnectionStringIsSavedProtected) {
  Sql({u"create table t(__url varchar(20), __body varchar(20))", u"insert into t values('http://v7/', 'seven')"});
  // Here the password is part of the connection string and the user name is empty, so the
  // protection has to cover the string itself and not only the password setting.
  const WString connection = ConnectionString() + u";PWD=clear-pw7;";
  WriteCrawlerFile([&](OutputStream& out) {
    out.WriteVInt(7);
    out.WriteString(u"");
    out.WriteVInt(0);
    out.WriteString(connection);
    out.WriteString(u"select * from t");
    out.WriteString(u"");
    out.WriteVInt(0);
    out.WriteVInt(0);
  });
  Ref<DatabaseCrawlerImpl> crawler = Load();
  EXPECT_EQ(crawler->GetConnectionString(), connection);
  EXPECT_EQ(crawler->GetSql(), u"select * from t");
  // Changing the statement is enough to save the file: its bytes are checked straight away, with
  // no crawl in between.
  crawler->SetSql(u"select __url, __body from t");
  EXPECT_EQ(CrawlerFileBytes().find("clear-pw7"), std::string::npos);
  Ref<DatabaseCrawlerImpl> reloaded = Load();
  EXPECT_EQ(reloaded->GetConnectionString(), connection);
  // Crawling with the reloaded crawler shows that the restored connection string still opens the
  // database and that the new statement was saved.
  Crawl(*reloaded, recording);
  ASSERT_EQ(recording.offered.size(), 1u);
  EXPECT_EQ(recording.offered[0].attributes["__url"], "http://v7/");
}

TEST_F(DatabaseCrawlerSettingsTest, OlderPartsKeepTheFieldsTheyLack) {
  const auto legacy = [](OutputStream& out, const WString& text) {
    out.WriteVInt(static_cast<uint32_t>(text.size()));
    for (WChar unit : text) {
      const unsigned char bytes[2] = {static_cast<unsigned char>(unit & 0xFF), static_cast<unsigned char>(unit >> 8)};
      out.WriteBytes(bytes, 2);
    }
  };
  const struct {
    uint32_t version;
    bool hasRoot;
  } cases[] = {{1, false}, {3, true}, {4, true}};
  // Version 1 ends after the statement, version 3 adds the root directory and the delete flag, and
  // version 4 has the same fields with strings in the newer form. Fields a version lacks must read
  // as an empty root directory, no deletion and body type 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    WriteCrawlerFile([&](OutputStream& out) {
      out.WriteVInt(c.version);
      for (const WString& text : {WString(u"us\u00E9r"), WString(u"pw"), WString(u"DSN=x"), WString(u"select 1")}) {
        if (c.version <= 3) {
          legacy(out, text);
        } else {
          out.WriteString(text);
        }
      }
      if (c.hasRoot) {
        if (c.version <= 3) {
          legacy(out, u"/r/");
        } else {
          out.WriteString(u"/r/");
        }
        out.WriteVInt(1);
      }
    });
    Ref<DatabaseCrawlerImpl> crawler = Load();
    EXPECT_EQ(crawler->GetUserName(), u"us\u00E9r");
    EXPECT_EQ(crawler->GetPassword(), u"********");
    EXPECT_EQ(crawler->GetConnectionString(), u"DSN=x");
    EXPECT_EQ(crawler->GetSql(), u"select 1");
    EXPECT_EQ(crawler->GetRootDirectory(), c.hasRoot ? u"/r/" : u"");
    EXPECT_EQ(crawler->GetDeleteBeforeCrawl(), c.hasRoot);
    EXPECT_EQ(crawler->GetBodyType(), 0);
  }
}

TEST(LastCrawlTimeMarker, TheFirstMarkerBecomesTheUtcTimestamp) {
  // The local time zone must not matter.
  const char* zone = std::getenv("TZ");
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string saved = zone == nullptr ? std::string() : zone;
  // In a POSIX zone string the sign is reversed, so this zone is five hours ahead of UTC. A
  // conversion by local time would turn time 0 into 05:00:00 and fail the second case.
  setenv("TZ", "XYZ-5", 1);
  tzset();
  const struct {
    const char16_t* sql;
    int32_t time;
    const char16_t* statement;
    bool found;
  } cases[] = {
      {u"select 1", 1000, u"select 1", false},
      {u"a > [[LCT]]", 0, u"a > {ts '1970-01-01 00:00:00'}", true},
      {u"a > [[LCT]] or b > [[LCT]]", 1700000000, u"a > {ts '2023-11-14 22:13:20'} or b > [[LCT]]", true},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so the check fails if the function leaves the
    // flag untouched, whether a marker is there or not.
    bool found = !c.found;
    EXPECT_EQ(ReplaceLastCrawlTimeMarker(c.sql, c.time, &found), c.statement);
    EXPECT_EQ(found, c.found);
  }
  // An unset TZ and an empty one are different states, so a variable that did not exist is removed
  // again. Later tests in the same process then see the zone they would have had.
  if (zone == nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", saved.c_str(), 1);
  }
  tzset();
}

TEST_F(DatabaseCrawlerSettingsTest, NullArgumentsAreRefused) {
  Ref<DatabaseCrawlerImpl> crawler = MakeCrawler(u"select 1", recording);
  // The exception is caught by hand to check its code and that its message names the method; for
  // the second call it is enough that the error type is right.
  try {
    crawler->GetCrawlStats(nullptr);
    ADD_FAILURE();
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, kErrorNullArgument);
    EXPECT_NE(e.message.find(u"GetCrawlStats (Database Crawler)"), WString::npos);
  }
  EXPECT_THROW(crawler->InitializeDatabaseCrawler(nullptr), ServerRuntimeError);
}

}  // namespace
}  // namespace Toveld::Testing
