// DeletedUrlJournal: a partition's journal of removed index terms, the
// SQLite database "deleted.db" in the partition's folder, from which a delta
// package carries the removals to another server as "Deleted.txt".
//
// One table, each row one removal that deleted at least one document:
//   create table deleted_urls (id INTEGER PRIMARY KEY, time INTEGER,
//                              word varchar(512));
//   create index deleted_urls_time on deleted_urls(time);
// id is SQLite's row id, so any number of removals per second are kept in
// the order they were journalled; time is seconds since 1970 (UTC); word is
// the term that selected the removed documents, UTF-8 (" .a.__url." and the
// lower-cased URL for a removal by URL). Every value goes in as a bound
// parameter of a prepared statement.
//
// "Deleted.txt": the words, each as its UTF-8 bytes and one line feed, in
// journal order; no header. Readers accept CR LF line ends, and read the
// file in pieces: a line longer than kMaxDeletedWordBytes holds no term the
// index can store, so it is skipped (with a log line) without being kept.
//
// Ownership: the partition owns its journal; the database opens on the
// first journalled removal (or on the first export, when the file exists)
// and closes with the journal, with Purge, or when the partition lets its
// files go (Close; the next use opens it again). Thread-safety: every operation
// takes the journal's own lock, which serializes all use of the handle.
// While another connection holds the database locked, a statement waits for
// it at most the journal's busy wait. Failures of journalling are logged at
// level 2 in the thread's log and never raised: a journal failure never
// stops a removal.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "index/ReservedTerms.h"
#include "runtime/Directory.h"
#include "runtime/Text.h"

struct sqlite3;

namespace Toveld {

class DeletedUrlJournal {
 public:
  static constexpr std::chrono::milliseconds kBusyWait = std::chrono::seconds(10);

  // The journal of `folder`'s "deleted.db". A folder that is not a folder
  // of the file system (FSDirectory) journals nothing and exports nothing.
  // `busyWait`: how long a statement waits for a lock held by another
  // connection.
  explicit DeletedUrlJournal(const Directory& folder, std::chrono::milliseconds busyWait = kBusyWait);
  ~DeletedUrlJournal();
  DeletedUrlJournal(const DeletedUrlJournal&) = delete;
  DeletedUrlJournal& operator=(const DeletedUrlJournal&) = delete;

  // Journals `word` with `time`. Opens (creating) the database first when
  // it is not open; a failure to open logs "Can't open %s: %s", a failed
  // insert (the busy wait ran out, say) "Error Inserting into database: %s";
  // the row is lost then.
  void Add(WStringView word, int32_t time);

  // Appends, in journal order, the UTF-8 words journalled after `since`
  // (time > since), each once. False when there is no journal (none open
  // and no "deleted.db" in the folder) or the query fails ("Error selecting
  // delete documents from database"); the words found before a failure
  // stay. Raises 27 (the path and SQLite's message) when the database stays
  // locked beyond the busy wait, `words` then as they were: an export must
  // not pass for complete without them.
  bool ListWords(int32_t since, std::vector<std::string>& words);

  // Closes the database if it is open and deletes "deleted.db" (Purge:
  // the emptied partition's removals are no longer worth carrying).
  void Delete();
  // Closes the database if it is open; the next Add or ListWords opens it
  // again.
  void Close();

  bool IsOpen();

 private:
  // Opens the database, creating it when `create`; true when open. Logs
  // the failure. REQUIRES: lock_ held.
  bool OpenLocked(bool create);
  void CloseLocked();

  // The native path of "deleted.db"; empty when the folder is not on disk.
  const std::string path_;
  const std::chrono::milliseconds busyWait_;
  std::mutex lock_;
  sqlite3* db_ = nullptr;
};

// Creates "Deleted.txt" in `target` with the words, one per line. Raises the
// directory's and the stream's errors (12, 14).
void WriteDeletedWords(Directory& target, const std::vector<std::string>& words);

// The longest line of "Deleted.txt" that may hold a term: kMaxTermLength
// units of at most 3 UTF-8 bytes each (a CR before the line feed aside).
inline constexpr size_t kMaxDeletedWordBytes = 3 * static_cast<size_t>(kMaxTermLength);

// Calls `take` with each line of "Deleted.txt" in `source` as a wide string
// (UTF-8 decoded), a CR before the line feed dropped, in file order; false
// when the file is missing. A line longer than kMaxDeletedWordBytes is
// skipped and logged at level 2 ("Skipping line %d of Deleted.txt: ...").
// Raises the stream's errors for a file that cannot be read, and passes on
// what `take` raises; the lines before were taken then.
bool ReadDeletedWords(Directory& source, const std::function<void(const WString&)>& take);

}  // namespace Toveld
