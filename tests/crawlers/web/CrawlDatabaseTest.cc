// The web crawl's report database: fresh tables per crawl, values stored
// whole, and failures that are logged while the crawl goes on.
#include "crawlers/web/CrawlDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

// Runs a CrawlDatabase on a real file in a temporary folder and reads the result back through a
// second SQLite connection, so the checks see what was committed and not what the writer still
// holds. The fixture derives the folder and file paths from one TempFolder and captures the log,
// where a failed insert shows. Later tests make the two connections contend for locks, so the
// order in which each one begins, reads and commits is part of what is tested.
const WString kName = u"web";
const char* const kTables[] = {"rejected_urls", "error_urls", "warning_urls", "fp2url", "dup_urls", "url_mappings"};

// A second connection to the crawler's database, as a client tool would
// hold it.
class OtherConnection {
 public:
  // sqlite3_open creates a missing file, so a test constructs its CrawlDatabase first; otherwise
  // there would be no tables to read.
  explicit OtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~OtherConnection() { sqlite3_close(db_); }

  // No busy timeout is set on this connection, so a lock held by the crawler's side gives false at
  // once instead of a wait.
  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  // Every row of `sql`, its columns joined by '|' (NULL as "NULL"), with
  // each column's type prefixed for integers ("i:").
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    // A statement that does not compile, say on a missing table, yields the single row "error", so
    // it cannot pass for an empty result.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return {"error"};
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) row += '|';
        // The type is asked for before the text, because sqlite3_column_text may convert the value
        // and leave its type undefined. The integer 404 becomes "i:404", the text '404' stays
        // "404".
        if (sqlite3_column_type(statement, i) == SQLITE_INTEGER) row += "i:";
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        row += text != nullptr ? text : "NULL";
      }
      rows.push_back(row);
    }
    // Finalizing ends the statement's read lock, which could otherwise block the crawler's next
    // write, and lets sqlite3_close succeed.
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

class CrawlDatabaseTest : public ::testing::Test {
 protected:
  // The database name is appended to this text directly, so the closing slash is needed.
  WString CollectionPath() const { return folder.WidePath() + u"/"; }
  std::string DatabasePath() const { return folder.Child("web.db"); }

  TempFolder folder;
  CapturingLogSink log;
  // Declared after the sink it points to, so it is destroyed first and the log never refers to a
  // dead sink.
  LogSinkScope logScope{&log};
};

TEST_F(CrawlDatabaseTest, EveryCrawlStartsWithSixEmptyTables) {
  {
    CrawlDatabase db(CollectionPath(), kName);
    ASSERT_TRUE(db.IsOpen());
    db.AddRejectedUrl(1, "disallow:http://*/cgi-bin/*");
    db.AddErrorUrl(2, 404);
    db.AddWarningUrl(3, 302, "http://a.example/b");
    db.AddUrl(4, "http://a.example/");
    db.AddDuplicate(5, 6);
    db.AddMapping(7, 8);
  }
  OtherConnection other(DatabasePath());
  for (const char* table : kTables) {
    EXPECT_EQ(other.Rows(std::string("select count(*) from ") + table), std::vector<std::string>{"i:1"}) << table;
  }
  // A table of an older crawl's layout is replaced too.
  ASSERT_TRUE(other.Exec("drop table fp2url; create table fp2url (fp BIGINT, url TEXT, extra TEXT);"));
  ASSERT_TRUE(other.Exec("insert into fp2url values (1, 'x', 'y');"));

  CrawlDatabase again(CollectionPath(), kName);
  for (const char* table : kTables) {
    EXPECT_EQ(other.Rows(std::string("select count(*) from ") + table), std::vector<std::string>{"i:0"}) << table;
  }
  EXPECT_EQ(other.Rows("select count(*) from pragma_table_info('fp2url')"), std::vector<std::string>{"i:2"});
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CrawlDatabaseTest, StoresEveryValueWhole) {
  CrawlDatabase db(CollectionPath(), kName);
  // SQLite integers are signed 64-bit numbers, so this one reads back as -81985529216486896.
  const uint64_t high = 0xFEDCBA9876543210ull;  // stored as its signed value
  // Quotes, a semicolon and a comment mark would end the statement early if the URL were spliced
  // into the SQL unescaped.
  db.AddUrl(high, "http://a.example/it's \"quoted\"; drop table fp2url;--");
  db.AddRejectedUrl(1, "disallow:http://*/cgi-bin/*");
  db.AddRejectedUrl(2, CrawlDatabase::kRobotsReason);
  db.AddErrorUrl(3, 404);
  // The location is 325 characters long, so a cut to a shorter fixed length would show.
  db.AddWarningUrl(4, 301, "http://b.example/o'clock " + std::string(300, 'x'));
  db.AddDuplicate(5, high);
  db.AddMapping(high, 6);
  EXPECT_TRUE(log.Lines().empty());

  OtherConnection other(DatabasePath());
  const std::string signedHigh = "i:" + std::to_string(static_cast<int64_t>(high));
  EXPECT_EQ(other.Rows("select fp, url from fp2url"),
            std::vector<std::string>{signedHigh + "|http://a.example/it's \"quoted\"; drop table fp2url;--"});
  EXPECT_EQ(other.Rows("select fp, reason from rejected_urls order by id"),
            (std::vector<std::string>{"i:1|disallow:http://*/cgi-bin/*", "i:2|Robots.txt disallowed"}));
  EXPECT_EQ(other.Rows("select fp, status from error_urls"), std::vector<std::string>{"i:3|i:404"});
  EXPECT_EQ(other.Rows("select fp, status, location from warning_urls"),
            std::vector<std::string>{"i:4|i:301|http://b.example/o'clock " + std::string(300, 'x')});
  EXPECT_EQ(other.Rows("select fp, dup_doc from dup_urls"), std::vector<std::string>{"i:5|" + signedHigh});
  EXPECT_EQ(other.Rows("select parent, child from url_mappings"), std::vector<std::string>{signedHigh + "|i:6"});
}

TEST_F(CrawlDatabaseTest, AFailedStatementIsLoggedAndTheNextOnesRun) {
  CrawlDatabase db(CollectionPath(), kName);
  db.AddUrl(1, "http://a.example/first");
  // Same fingerprint, other URL: the unique fp column refuses the row, and the first URL stays.
  db.AddUrl(1, "http://a.example/second");
  db.AddUrl(2, "http://a.example/third");
  EXPECT_TRUE(log.Has(2, "Error Inserting into database: UNIQUE constraint failed: fp2url.fp"));
  EXPECT_EQ(log.Lines().size(), 1u);
  OtherConnection other(DatabasePath());
  EXPECT_EQ(other.Rows("select url from fp2url order by fp"),
            (std::vector<std::string>{"http://a.example/first", "http://a.example/third"}));
}

TEST_F(CrawlDatabaseTest, AnUnopenableDatabaseSkipsEveryStatement) {
  // SQLite creates a missing file but not a missing folder, so the open fails.
  const WString missing = CollectionPath() + u"missing/";
  CrawlDatabase db(missing, kName);
  EXPECT_FALSE(db.IsOpen());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, 2);
  EXPECT_EQ(log.Lines()[0].text, "Can't open " + ToUtf8String(missing) + "web.db: unable to open database file");
  db.Begin();
  db.AddUrl(1, "http://a.example/");
  db.AddMapping(1, 2);
  db.Commit();
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(CrawlDatabaseTest, TransactionsGroupStatements) {
  CrawlDatabase db(CollectionPath(), kName);
  OtherConnection other(DatabasePath());
  db.Begin();
  db.AddUrl(1, "http://a.example/");
  db.AddMapping(1, 2);
  db.AddMapping(1, 3);
  // The reader sees the state before Begin. "i:0" also shows that it is not locked out, since a
  // busy step would give no row at all.
  EXPECT_EQ(other.Rows("select count(*) from url_mappings"), std::vector<std::string>{"i:0"});
  db.Commit();
  EXPECT_EQ(other.Rows("select count(*) from url_mappings"), std::vector<std::string>{"i:2"});
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CrawlDatabaseTest, ALockHeldElsewhereIsWaitedForThenGivenUp) {
  // Held for a moment: the statement waits and succeeds.
  {
    // The wait is far longer than the 100 ms the lock is held, so a slow machine does not fail the
    // test.
    CrawlDatabase db(CollectionPath(), kName, std::chrono::seconds(20));
    OtherConnection other(DatabasePath());
    ASSERT_TRUE(other.Exec("begin exclusive;"));
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      other.Exec("commit;");
    });
    db.AddUrl(1, "http://a.example/waited");
    // The thread uses `other` too, so it has to end before this connection is queried.
    release.join();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(other.Rows("select url from fp2url"), std::vector<std::string>{"http://a.example/waited"});
  }
  // Held beyond the wait: the statement is given up, the crawl goes on.
  CrawlDatabase db(CollectionPath(), kName, std::chrono::milliseconds(20));
  {
    OtherConnection other(DatabasePath());
    ASSERT_TRUE(other.Exec("begin exclusive;"));
    db.AddUrl(1, "http://a.example/lost");
    EXPECT_TRUE(log.Has(2, "Error Inserting into database: database is locked"));
    ASSERT_TRUE(other.Exec("commit;"));
  }
  db.AddUrl(2, "http://a.example/later");
  // A commit that finds the database busy ends its transaction, so later
  // statements are not held in one that never commits.
  {
    OtherConnection reader(DatabasePath());
    // A plain begin takes no lock until the first read. The select takes a shared lock, which lets
    // the insert below run but blocks its commit.
    ASSERT_TRUE(reader.Exec("begin; select count(*) from fp2url;"));
    db.Begin();
    db.AddUrl(3, "http://a.example/rolled-back");
    db.Commit();
    ASSERT_TRUE(reader.Exec("commit;"));
  }
  // SQLite does not nest transactions, so this Begin works only if the failed commit above closed
  // its own.
  db.Begin();
  db.AddUrl(4, "http://a.example/after");
  db.Commit();
  OtherConnection other(DatabasePath());
  // "waited" is absent because the second CrawlDatabase started with fresh tables, "lost" met the
  // lock, and "rolled-back" went with its transaction.
  EXPECT_EQ(other.Rows("select url from fp2url order by fp"),
            (std::vector<std::string>{"http://a.example/later", "http://a.example/after"}));
}

}  // namespace
}  // namespace Toveld
