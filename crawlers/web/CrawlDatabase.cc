/*
 * Writes the crawl's report rows to SQLite. The Add methods and Begin pass their SQL and a
 * function that binds the values to Run, which executes one statement under the lock; Commit takes
 * the lock itself, since a failed commit needs its rollback before another thread's statement gets
 * in. When the file cannot be opened, db_ stays null and later calls do nothing.
 */
#include "crawlers/web/CrawlDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "runtime/FileSystem.h"
#include "runtime/Log.h"

namespace Toveld {

namespace {

// Each name needs its statement in kCreateTables too: a table created but not dropped would keep
// the last crawl's rows, as its create would fail on the existing table.
constexpr const char* kTables[] = {"rejected_urls", "error_urls", "warning_urls",
                                   "fp2url",        "dup_urls",   "url_mappings"};

constexpr const char* kCreateTables[] = {
    "create table rejected_urls (id INTEGER PRIMARY KEY,fp BIGINT,reason varchar(250));",
    "create table error_urls (id INTEGER PRIMARY KEY,fp BIGINT,status INTEGER);",
    "create table warning_urls (id INTEGER PRIMARY KEY,fp BIGINT,status INTEGER,location varchar(250));",
    "create table fp2url (fp BIGINT PRIMARY KEY,url varchar(250));",
    "create table dup_urls (id INTEGER PRIMARY KEY,fp BIGINT,dup_doc BIGINT);",
    "create table url_mappings (parent BIGINT,child BIGINT);",
};

// Fingerprints from 2^63 up come out negative: 0xFFFFFFFFFFFFFFFF is stored as -1.
sqlite3_int64 AsInteger(uint64_t fingerprint) { return static_cast<sqlite3_int64>(fingerprint); }

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

CrawlDatabase::CrawlDatabase(const WString& collectionPath, const WString& name,
                             std::chrono::milliseconds busyWait) {
  const std::string path = NativePath(collectionPath + name + u".db");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    OutputToLog(2, "Can't open %s: %s", path, db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    // SQLite can return a handle even when opening fails; it must be closed, but only after its
    // message was read. Closing null does nothing.
    sqlite3_close(db);
    return;
  }
  db_ = db;
  // SQLite takes an int: a negative wait becomes 0, which means no waiting, and a huge one
  // INT_MAX.
  sqlite3_busy_timeout(db_, static_cast<int>(std::clamp<int64_t>(busyWait.count(), 0, INT_MAX)));
  // A table that is not there to drop is no failure; one that cannot be
  // made shows in the statements that use it.
  for (const char* table : kTables) {
    const std::string drop = std::string("drop table ") + table + ";";
    sqlite3_exec(db_, drop.c_str(), nullptr, nullptr, nullptr);
  }
  for (const char* create : kCreateTables) sqlite3_exec(db_, create, nullptr, nullptr, nullptr);
}

CrawlDatabase::~CrawlDatabase() { sqlite3_close(db_); }

void CrawlDatabase::AddRejectedUrl(uint64_t fingerprint, const std::string& reason) {
  Run("insert into rejected_urls (fp,reason) VALUES(?1,?2);", [&](sqlite3_stmt* s) {
    sqlite3_bind_int64(s, 1, AsInteger(fingerprint));
    BindText(s, 2, reason);
  });
}

void CrawlDatabase::AddErrorUrl(uint64_t fingerprint, int32_t status) {
  Run("insert into error_urls (fp,status) VALUES(?1,?2);", [&](sqlite3_stmt* s) {
    sqlite3_bind_int64(s, 1, AsInteger(fingerprint));
    sqlite3_bind_int(s, 2, status);
  });
}

void CrawlDatabase::AddWarningUrl(uint64_t fingerprint, int32_t status, const std::string& location) {
  Run("insert into warning_urls (fp,status,location) VALUES(?1,?2,?3);", [&](sqlite3_stmt* s) {
    sqlite3_bind_int64(s, 1, AsInteger(fingerprint));
    sqlite3_bind_int(s, 2, status);
    BindText(s, 3, location);
  });
}

void CrawlDatabase::AddUrl(uint64_t fingerprint, const std::string& url) {
  Run("insert into fp2url (fp,url) VALUES(?1,?2);", [&](sqlite3_stmt* s) {
    sqlite3_bind_int64(s, 1, AsInteger(fingerprint));
    BindText(s, 2, url);
  });
}

void CrawlDatabase::AddDuplicate(uint64_t fingerprint, uint64_t firstFingerprint) {
  Run("insert into dup_urls (fp,dup_doc) VALUES(?1,?2);", [&](sqlite3_stmt* s) {
    sqlite3_bind_int64(s, 1, AsInteger(fingerprint));
    sqlite3_bind_int64(s, 2, AsInteger(firstFingerprint));
  });
}

void CrawlDatabase::AddMapping(uint64_t parent, uint64_t child) {
  Run("insert into url_mappings (parent,child) VALUES(?1,?2);", [&](sqlite3_stmt* s) {
    sqlite3_bind_int64(s, 1, AsInteger(parent));
    sqlite3_bind_int64(s, 2, AsInteger(child));
  });
}

void CrawlDatabase::Begin() {
  // The lock is released on return, so rows that other threads add before Commit join this
  // transaction.
  Run("Begin;", [](sqlite3_stmt*) {});
}

void CrawlDatabase::Commit() {
  std::lock_guard guard(lock_);
  if (db_ == nullptr) return;
  if (sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK) return;
  LogFailure();
  // A commit refused because the database is busy leaves the transaction open, and autocommit is
  // then 0. With no transaction open, as after a failed Begin, there is nothing to roll back.
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
}

// bind runs with lock_ held and the mutex is not recursive, so it must not call a method that
// locks.
void CrawlDatabase::Run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
  std::lock_guard guard(lock_);
  if (db_ == nullptr) return;
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    bind(statement);
    // The busy timeout does the waiting for another connection's lock.
    rc = sqlite3_step(statement);
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE) LogFailure();
  sqlite3_finalize(statement);
}

// Call with lock_ held, or another thread's statement could replace the message first.
void CrawlDatabase::LogFailure() { OutputToLog(2, "Error Inserting into database: %s", sqlite3_errmsg(db_)); }

}  // namespace Toveld
