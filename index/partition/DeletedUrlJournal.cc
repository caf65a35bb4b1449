/*
 * Keeps removed terms in an SQLite table and moves them through a text file of one word per line.
 * Add and ListWords open the database on demand, and the handle then stays open until Close,
 * Delete or the destructor. The journal's mutex guards the handle, and each statement lives only
 * within one call. The two free functions at the end write and read the text file and never touch
 * the database.
 */
#include "index/partition/DeletedUrlJournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/InputStream.h"
#include "runtime/Log.h"
#include "runtime/OutputStream.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

constexpr WStringView kJournalName = u"deleted.db";
constexpr WStringView kDeletedWordsName = u"Deleted.txt";
// "Deleted.txt" is read through a buffer of this many bytes.
constexpr int32_t kDeletedWordsReadPiece = 65536;

constexpr const char* kCreateTable =
    "create table if not exists deleted_urls (id INTEGER PRIMARY KEY,time INTEGER,word varchar(512));";
constexpr const char* kCreateIndex = "create index if not exists deleted_urls_time on deleted_urls(time);";
constexpr const char* kInsert = "insert into deleted_urls (time,word) values (?1,?2);";
// The comparison is strict: with `since` 100, a row of time 100 is left out and one of 101 is
// listed.
constexpr const char* kSelect = "select word from deleted_urls where time>?1 order by id;";

// A prepared statement, finalized on every path.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  // A failed prepare leaves the pointer null, and finalizing null does nothing.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Prepared() const { return rc_ == SQLITE_OK && statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }
  // One step. The connection's busy timeout does the waiting for a lock:
  // stepping again after SQLITE_BUSY would start a query over from its
  // first row.
  int Step() { return sqlite3_step(statement_); }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int rc_;
};

// The native path of "deleted.db" in `folder`; empty for a folder that is
// not on disk.
std::string JournalPathIn(const Directory& folder) {
  const WString folderPath = FolderPathOf(folder);
  return folderPath.empty() ? std::string() : NativePath(folderPath + WString(kJournalName));
}

}  // namespace

DeletedUrlJournal::DeletedUrlJournal(const Directory& folder, std::chrono::milliseconds busyWait)
    : path_(JournalPathIn(folder)), busyWait_(busyWait) {}

// Takes no lock, so no other thread may still be using the journal.
DeletedUrlJournal::~DeletedUrlJournal() { CloseLocked(); }

bool DeletedUrlJournal::IsOpen() {
  std::lock_guard guard(lock_);
  return db_ != nullptr;
}

bool DeletedUrlJournal::OpenLocked(bool create) {
  if (db_ != nullptr) return true;
  if (path_.empty()) return false;
  // Answers without a log line: a partition that has journalled nothing has no file, which is no
  // failure.
  if (!create && !FileExists(path_)) return false;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    OutputToLog(2, "Can't open %s: %s", path_, db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    // SQLite usually hands out a handle even when opening fails. It carries the message logged
    // above and must still be closed; closing null is harmless.
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  // SQLite takes an int, so a longer wait is cut to INT_MAX and a negative one becomes 0, which
  // means no waiting. Set before the statements below, so that they wait for a lock too.
  sqlite3_busy_timeout(db_, static_cast<int>(std::clamp<int64_t>(busyWait_.count(), 0, INT_MAX)));
  // A table or index that exists already is no error; any other failure
  // shows in the first insert or query.
  sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
  sqlite3_exec(db_, kCreateIndex, nullptr, nullptr, nullptr);
  return true;
}

void DeletedUrlJournal::CloseLocked() {
  if (db_ == nullptr) return;
  // sqlite3_close refuses while a statement is unfinalized. Add and ListWords declare their
  // Statement after the lock guard, so it is finalized before the lock is released and this can
  // run.
  sqlite3_close(db_);
  db_ = nullptr;
}

void DeletedUrlJournal::Add(WStringView word, int32_t time) {
  std::lock_guard guard(lock_);
  if (!OpenLocked(true)) return;
  Statement insert(db_, kInsert);
  if (insert.Prepared()) {
    const std::string text = ToUtf8String(word);
    sqlite3_bind_int(insert.get(), 1, time);
    sqlite3_bind_text(insert.get(), 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    // An insert returns no rows, so SQLITE_DONE is its success. With no transaction opened here,
    // each row commits by itself. Any other result, like a failed prepare, falls through to the
    // log.
    if (insert.Step() == SQLITE_DONE) return;
  }
  OutputToLog(2, "Error Inserting into database: %s", sqlite3_errmsg(db_));
}

bool DeletedUrlJournal::ListWords(int32_t since, std::vector<std::string>& words) {
  std::lock_guard guard(lock_);
  if (!OpenLocked(false)) return false;
  Statement select(db_, kSelect);
  if (!select.Prepared()) {
    OutputToLog(2, "Error selecting delete documents from database");
    return false;
  }
  sqlite3_bind_int(select.get(), 1, since);
  // The caller's vector may already hold words; only those appended by this call are taken back
  // when the database is locked.
  const size_t countBefore = words.size();
  for (;;) {
    const int rc = select.Step();
    if (rc == SQLITE_DONE) return true;
    if (rc == SQLITE_BUSY) {
      words.resize(countBefore);
      throw ServerRuntimeError(kErrorDatabase, UTF8ToWide(path_ + ": " + sqlite3_errmsg(db_)));
    }
    if (rc != SQLITE_ROW) {
      OutputToLog(2, "Error selecting delete documents from database");
      return false;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
    // The length is asked for after the text, so it counts the bytes of the UTF-8 form. A NULL
    // column gives a null pointer and length 0, hence an empty word.
    words.emplace_back(text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(select.get(), 0)));
  }
}

void DeletedUrlJournal::Close() {
  std::lock_guard guard(lock_);
  CloseLocked();
}

void DeletedUrlJournal::Delete() {
  std::lock_guard guard(lock_);
  // Closed before the file goes: a handle left open could keep writing to the deleted file, while
  // a null db_ makes the next Add create a new one.
  CloseLocked();
  // With an empty path the second removal below would name a file "-journal" in the current
  // directory.
  if (path_.empty()) return;
  RemoveFile(path_);
  // A rollback journal left by a crash must not be applied to a new
  // database of the same name.
  RemoveFile(path_ + "-journal");
}

void WriteDeletedWords(Directory& target, const std::vector<std::string>& words) {
  Ref<OutputStream> out = target.CreateOutput(WString(kDeletedWordsName));
  for (const std::string& word : words) {
    out->WriteBytes(word.data(), word.size());
    out->WriteByte('\n');
  }
  out->Close();
}

bool ReadDeletedWords(Directory& source, const std::function<void(const WString&)>& take) {
  const WString name(kDeletedWordsName);
  if (!source.FileExists(name)) return false;
  Ref<InputStream> in = source.OpenInput(name, kDeletedWordsReadPiece);
  std::string line;
  bool tooLong = false;  // the line's bytes so far are dropped
  int32_t lineNumber = 0;
  // Ends one line: drops a single CR, then checks the length, so the CR does not count. Skipped
  // lines are numbered too, and an empty line reaches `take` as an empty string.
  const auto endLine = [&] {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (tooLong || line.size() > kMaxDeletedWordBytes) {
      OutputToLog(2, "Skipping line %d of Deleted.txt: longer than %d bytes, it matches no term", lineNumber,
                  static_cast<int32_t>(kMaxDeletedWordBytes));
    } else {
      take(UTF8ToWide(line));
    }
    line.clear();
    tooLong = false;
  };
  while (in->Remaining() > 0) {
    const uint8_t byte = in->ReadByte();
    if (byte == '\n') {
      endLine();
    } else if (!tooLong) {
      // Were the limit 6 bytes, a seventh would be kept, as it may be the CR, and an eighth would
      // drop the line. The buffer thus never exceeds the limit by more than two bytes, however
      // long the line.
      line.push_back(static_cast<char>(byte));
      // One byte more than a word may hold a CR still.
      if (line.size() > kMaxDeletedWordBytes + 1) {
        tooLong = true;
        line.clear();
      }
    }
  }
  // Takes a last line without a line feed. An overlong one has left `line` empty, so tooLong is
  // asked as well; a file ending in a line feed gives no extra empty line.
  if (!line.empty() || tooLong) endLine();
  return true;
}

}  // namespace Toveld
