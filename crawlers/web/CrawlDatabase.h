// CrawlDatabase: the report of a web crawl, the SQLite 3 database named by
// the crawler's name and ".db" in the collection's folder, for clients to
// inspect with any SQLite tool; nothing in the server reads it back.
//
// Every crawl starts it anew: the constructor drops and recreates its six
// tables.
//   rejected_urls (id INTEGER PRIMARY KEY,fp BIGINT,reason varchar(250))
//   error_urls    (id INTEGER PRIMARY KEY,fp BIGINT,status INTEGER)
//   warning_urls  (id INTEGER PRIMARY KEY,fp BIGINT,status INTEGER,
//                  location varchar(250))
//   fp2url        (fp BIGINT PRIMARY KEY,url varchar(250))
//   dup_urls      (id INTEGER PRIMARY KEY,fp BIGINT,dup_doc BIGINT)
//   url_mappings  (parent BIGINT,child BIGINT)
// Fingerprints are stored as signed 64-bit integers (the unsigned value's
// bits). Every value is a bound parameter of a prepared statement; lengths
// are not enforced, so URLs, locations and rule texts are stored whole.
//
// Failures never stop a crawl: a database that cannot be opened logs
// "Can't open %s: %s" (level 2) and every later statement does nothing; a
// statement that fails, or that still finds the database locked by another
// connection after the busy wait, logs "Error Inserting into database: %s"
// (level 2) with SQLite's message, and the row is lost.
//
// Thread-safety: statements are serialised by the object's lock; each is
// its own transaction unless the caller wraps several in Begin and Commit.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "runtime/Text.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Toveld {

class CrawlDatabase {
 public:
  // How long a statement waits for a lock that another connection holds.
  static constexpr std::chrono::milliseconds kBusyWait = std::chrono::seconds(30);
  // The reason of a link that robots.txt refuses.
  static constexpr const char* kRobotsReason = "Robots.txt disallowed";

  // Opens (creating) collectionPath + name + ".db" and empties its tables.
  CrawlDatabase(const WString& collectionPath, const WString& name,
                std::chrono::milliseconds busyWait = kBusyWait);
  ~CrawlDatabase();
  CrawlDatabase(const CrawlDatabase&) = delete;
  CrawlDatabase& operator=(const CrawlDatabase&) = delete;

  bool IsOpen() const { return db_ != nullptr; }

  // A link refused by the rule `reason` (its full text).
  void AddRejectedUrl(uint64_t fingerprint, const std::string& reason);
  // A page that answered with an error status.
  void AddErrorUrl(uint64_t fingerprint, int32_t status);
  // A page that redirected to `location`.
  void AddWarningUrl(uint64_t fingerprint, int32_t status, const std::string& location);
  // The URL of a fingerprint; a second row for one fingerprint fails.
  void AddUrl(uint64_t fingerprint, const std::string& url);
  // A page whose content the page of `firstFingerprint` has already.
  void AddDuplicate(uint64_t fingerprint, uint64_t firstFingerprint);
  // A link from the page `parent` to the page `child`.
  void AddMapping(uint64_t parent, uint64_t child);

  // Begins a transaction; Commit ends it. A commit that fails rolls the
  // transaction back, so that the statements after it are not held in a
  // transaction that never ends.
  void Begin();
  void Commit();

 private:
  // Runs `sql` with the values `bind` binds; logs a failure.
  void Run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind);
  void LogFailure();

  std::mutex lock_;
  sqlite3* db_ = nullptr;
};

}  // namespace Toveld
