// DatabaseCrawlerImpl: the database crawler (type 2, "Database Crawler").
// It fills its collection from the rows of one SQL statement run over an
// ADO connection: a column "__body" gives a row's text, or a column
// "__filename" names a file under the root directory that the parser host
// parses; a column "__url" is required; every other column becomes an
// attribute typed by its column's ADO type. The first "[[LCT]]" of the
// statement stands for the last crawl time (LastCrawlTimeMarker.h); a
// statement with it runs again after every run that reached its last row,
// until a run reads nothing new or the crawl is stopped.
//
// Rows: a file name is appended to the root directory as it stands, and
// the file's resolved path must lie under the resolved root (no "..", no
// link out of it); without a root directory no file is read. A row the
// crawl cannot use gives no document: a body or file name that is NULL or
// no text (a BLOB), no URL, a file name without a root directory or
// outside it, a file or HTML body that gives no document. A value that
// cannot be an attribute (binary data, a value not of its column's type:
// 'notanumber' in an integer) is left out of its row's document. Either
// counts one error for the row and tells at level 2 why, with the row's
// URL and the column. A NULL in another column adds no attribute, nor do
// the types the attribute table leaves out (big integers, decimals,
// booleans). Floating-point columns give the shortest text that reads
// back to the same number.
//
// Connections: the connection string is composed as DatabaseConnectionString.h
// says; log lines show it masked and never carry the password.
//
// Last crawl time: the one "[[LCT]]" reads is the time the last run of
// the statement began selecting, taken before it is executed, so that a
// row changed while the crawl read on is selected again by the next one
// (read twice at worst, never lost). A run repeated for the marker reads
// the time its previous run began, and begins only once the clock has left
// the second that time names: the marker counts whole seconds, so the
// time moves on from run to run and a run reads again at most the rows of
// that one second: a row changed once is read twice at most, however fast
// the table is written, or three times when it changed at the turn of a
// second while a run began. The repetition ends at the first run that
// reads nothing new (RerunRows.h). The last crawl time moves only when a
// crawl read every row its statement selected (the repeated runs
// included); a stopped or failed crawl keeps the earlier one, so that the
// next crawl selects again what it did not reach.
//
// Failures (no connection can be made or opened, a statement refused, one
// whose columns cannot make documents, rows that cannot be read on) are
// counted among the errors and reported (CrawlerImpl::ReportCrawlFailure);
// so are a crawl aborted by an exception and a document the collection
// failed to take (level 1).
//
// Statistics (GetCrawlStats, ".stats": 8 VInts, kDatabaseCrawlStatistics):
// 0 start time, 1 end time, 2 processed rows, 3 rows offered and not
// duplicates, 4 unchanged and 5 changed (always 0), 6 duplicates,
// 7 errors. A file of 7 (from before the errors were counted) reads with
// 0 errors.
//
// ".crawler" part after the common one, version 8: user name (String),
// password and connection string (each a VInt byte count and the bytes of
// its data-protection blob, StoredSecret.h: a connection string may hold a
// password of its own), SQL, root directory (Strings), DeleteBeforeCrawl,
// BodyType (VInts). Versions 0-1 hold user name, password, connection
// string and SQL as legacy wide strings; 2-3 add root directory (legacy)
// and DeleteBeforeCrawl; 4 has Strings; 5 adds BodyType. Before 6 the
// password is plain text, before 8 the connection string; the next save
// protects them. From 7 on the common part's last crawl time is the
// crawler's; before, the start time of the statistics file stands for it,
// as it did then.
//
// Thread-safety: as CrawlerImpl; the settings are guarded by the crawler
// lock, the statistics are atomic. The crawl runs on the crawl thread, the
// preview on the caller's.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "crawlers/base/CrawlerImpl.h"
#include "crawlers/database/DatabaseCrawlerSettings.h"
#include "crawlers/database/RerunRows.h"
#include "crawlers/interfaces/CrawlStatistics.h"
#include "platform/ado/AdoConnection.h"
#include "platform/automation/ScopedVariant.h"
#include "platform/com/ComPtr.h"

namespace Toveld {

inline constexpr int32_t kDatabaseCrawlerType = 2;
// The version of its own ".crawler" part that Save writes.
inline constexpr uint32_t kDatabaseCrawlerFileVersion = 8;
// What GetPassword gives when a password is set.
inline constexpr WStringView kPasswordPlaceholder = u"********";

class DatabaseCrawlerImpl final : public CrawlerImpl<IDatabaseCrawler> {
 public:
  // Makes a new, closed ADO connection; a failure means no connection can
  // be made.
  using ConnectionFactory = std::function<HRESULT(Connection** out)>;

  // Connections over ODBC (OdbcConnection).
  explicit DatabaseCrawlerImpl(CrawlerCollectionInterface* collection);
  ~DatabaseCrawlerImpl() override;

  // Raises 43 for a null record; takes the settings and the shared ones
  // (without saving), then reads the statistics file. The root directory
  // keeps its value.
  void InitializeDatabaseCrawler(const DatabaseCrawlerSettings* settings) override;
  WString GetUserName() override;
  WString GetPassword() override;
  WString GetConnectionString() override;
  WString GetRootDirectory() override;
  WString GetSql() override;
  bool GetDeleteBeforeCrawl() override;
  int32_t GetBodyType() override;
  // Each stores a changed value and saves. SetPassword ignores the
  // placeholder; SetRootDirectory appends a '/' unless the value is empty
  // or ends with '/' or '\'.
  void SetUserName(const WString& user) override;
  void SetPassword(const WString& password) override;
  void SetConnectionString(const WString& connection) override;
  void SetSql(const WString& sql) override;
  void SetRootDirectory(const WString& folder) override;
  void SetDeleteBeforeCrawl(bool value) override;
  void SetBodyType(int32_t bodyType) override;
  // Raises 43 for a null pointer.
  void GetCrawlStats(int32_t* statistics) override;
  void GetTestResults(std::vector<WString>& columns, std::vector<std::vector<WString>>& rows) override;

  void DeclareAttributes(AttributeAndFieldManager* attributes) override;

  // Replaces the maker of connections (another provider).
  void SetConnectionFactory(ConnectionFactory factory);

 protected:
  void Save(OutputStream& out) override;
  void Load(InputStream& in) override;
  void Crawl(bool smartRecrawl) override;
  int32_t GetCrawlerType() override { return kDatabaseCrawlerType; }
  void WriteStatistics() override;
  void SetCrawlEndTime(int32_t time) override;

 private:
  friend Ref<ICrawler> CreateDatabaseCrawlerWithSettings(const DatabaseCrawlerSettings* settings,
                                                         CrawlerCollectionInterface* collection);

  enum Statistic { kStartTime, kEndTime, kProcessed, kAdded, kUnchanged, kChanged, kDuplicates, kErrors };
  // How one run of the statement ended: past its last row, having read a
  // row the run before it had not (every row is new without a run before
  // it) or none; stopped; or by a failure it reported (columns that cannot
  // make documents, a row that cannot be read).
  enum class RunEnd { kNewRows, kNothingNew, kStopped, kFailed };
  struct Column;
  struct RowReport;
  // One entry of a connection's errors, the password hidden.
  struct ConnectionError {
    uint32_t number;
    WString description;
  };

  // Stores a changed setting and saves.
  template <typename T>
  void Store(T& field, const T& value);
  // Removes the crawler's documents and sets the last crawl time to 0.
  void RemoveDocumentsBeforeCrawl();
  // Connects and runs the statement until a run ends without reaching its
  // last row or without a marker to repeat it, or reads nothing new. When
  // the crawl read every row its statement selected: the time the last run
  // began.
  std::optional<int32_t> CrawlRows();
  // Waits until the clock has left `second`, at most a second; false when
  // the crawl was stopped meanwhile.
  bool WaitPastSecond(int32_t second);
  // One run over `rows`; `rerun` (null without the marker) tells the rows
  // the run before read.
  RunEnd CrawlRun(Recordset& rows, RerunRows* rerun);
  // The document of the row whose values are `values`, made from its
  // `role` column (the body or the file name) with every other column as
  // an attribute, offered to the collection.
  void CrawlRow(std::vector<Column>& columns, const std::vector<ScopedVariant>& values, size_t role, bool body,
                size_t url);
  // A row the crawl cannot use: "<row> skipped: <cause>" at level 2, and
  // an error counted for the row.
  void SkipRow(RowReport& row, const WString& cause);
  // A column the row's document goes without: "<row>: column <name> left
  // out: <cause>" at level 2, and an error counted for the row (once,
  // whatever number of its columns are left out).
  void LeaveOut(RowReport& row, const Column& column, const WString& cause);
  // The document of the row from its body or file name column; null, the
  // row skipped, when it gives none.
  IDocument* MakeDocument(RowReport& row, const Column& column, const VARIANT& value, bool body);
  IDocument* ParseRowFile(RowReport& row, const WString& name);
  void AddAttribute(RowReport& row, IDocument& document, Column& column, const VARIANT& value);
  void AddRowDocument(IDocument* document);

  // A new connection, opened; null when none can be made. A failure is
  // counted and reported (`reportFailure`), or else a failure to open
  // raises 27.
  ComPtr<Connection> Connect(bool reportFailure);
  std::vector<ConnectionError> ReadErrors(Connection& connection);
  // The connection's errors as level-3 lines; their descriptions, for the
  // failure's report.
  WString LogErrors(Connection& connection);
  // The text of the last error, for an error to raise.
  WString LastErrorText(Connection& connection);

  // Who the protected connection string belongs to, for its messages.
  WString ConnectionStringOwner();
  // Reads the statistics file; its start time becomes the last crawl time
  // with `takeLastCrawlTime`.
  void ReadStatistics(bool takeLastCrawlTime);
  void Count(Statistic statistic) { ++statistics_[statistic]; }

  // Guarded by lock_.
  WString userName_;
  WString password_;
  WString connectionString_;
  WString sql_;
  WString root_;
  bool deleteBeforeCrawl_ = false;
  int32_t bodyType_ = 0;
  ConnectionFactory connectionFactory_;

  std::array<std::atomic<int32_t>, kDatabaseCrawlStatistics.count> statistics_{};
};

// A new crawler `name` with default settings, saved (the type's create
// function).
Ref<ICrawler> CreateDatabaseCrawler(int32_t type, const WString& name, CrawlerCollectionInterface* collection);
// The crawler restored from `stream`, standing after the type id of its
// ".crawler" file (the type's load function).
Ref<ICrawler> LoadDatabaseCrawler(const Ref<InputStream>& stream, CrawlerCollectionInterface* collection);
// A new crawler initialized from `settings`, saved.
Ref<ICrawler> CreateDatabaseCrawlerWithSettings(const DatabaseCrawlerSettings* settings,
                                                CrawlerCollectionInterface* collection);

}  // namespace Toveld
