/*
 * Crawls the rows an SQL statement selects through ADO and turns each usable row into a document
 * of the collection. A crawl connects, then runs the statement, again and again when it holds the
 * last-crawl-time marker, until a run brings no new row; each row passes through building the
 * document, adding attributes and handing it to the collection. A fault in a single row is logged
 * and counted and the crawl goes on, while a failed connection, statement or recordset ends it.
 * The settings are shared under `lock_` and copied out before slow work, and the counters in
 * `statistics_` are reset at the start of each crawl and written to a file at its end. The preview
 * uses the same connection and statement but adds no documents.
 */
#include "crawlers/database/DatabaseCrawlerImpl.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "collections/documents/Document.h"
#include "crawlers/base/CrawlLog.h"
#include "crawlers/base/CrawlTime.h"
#include "crawlers/base/StoredSecret.h"
#include "crawlers/database/DatabaseConnectionString.h"
#include "crawlers/database/LastCrawlTimeMarker.h"
#include "crawlers/database/RerunRows.h"
#include "parsers/DocParser.h"
#include "platform/ado/OdbcConnection.h"
#include "platform/automation/OleDate.h"
#include "platform/automation/ScopedVariant.h"
#include "platform/com/ComApartment.h"
#include "platform/com/ComPtr.h"
#include "runtime/ClientText.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

constexpr int32_t kStatisticsBufferSize = 1024;
constexpr int kPreviewRows = 5;
constexpr size_t kPreviewUnits = 100;
// How often a run waiting for the clock's next second looks at it.
constexpr std::chrono::milliseconds kClockPoll{10};

// Whether `path` resolves to a file under the resolved `root`.
bool ResolvesUnderRoot(const WString& root, const WString& path) {
  // Both sides are resolved before the comparison, because a path can begin with the root as text
  // and still lead out of it.
  return IsInsideResolvedFolder(ResolvedNativePath(root), ResolvedNativePath(path));
}

// Lets ParseRowFile join root and name by plain concatenation: "C:/docs" becomes "C:/docs/". An
// empty value stays empty, which is how ParseRowFile recognizes that no root is set.
WString WithTrailingSeparator(WString value) {
  if (!value.empty() && value.back() != u'/' && value.back() != u'\\') value += u'/';
  return value;
}

// Raises 27 for a failed ADO call the crawl cannot go on without.
void Check(HRESULT result, const char* call) {
  // During a crawl the exception ends up in Crawl, which counts one error and logs the crawl as
  // aborted; in the preview it reaches the caller.
  if (FAILED(result)) {
    throw ServerRuntimeError(kErrorDatabase, FormatWide(u"%s failed (0x%08x)", call, static_cast<uint32_t>(result)));
  }
}

// A BSTR copy of a text for the length of one call.
class CallText {
 public:
  explicit CallText(const WString& text) : text_(SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()))) {
    // SysAllocStringLen gives null when memory runs out, so past this point the destructor can
    // rely on a real BSTR.
    if (text_ == nullptr) throw std::bad_alloc();
  }
  ~CallText() {
    // Connect passes the password through this class, so the characters are overwritten before the
    // memory goes back to the allocator.
    std::fill(text_, text_ + SysStringLen(text_), u'\0');
    SysFreeString(text_);
  }
  CallText(const CallText&) = delete;
  CallText& operator=(const CallText&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// Takes the length from the BSTR itself, so embedded NULs are kept, and a null BSTR gives an empty
// text. The BSTR is only copied; freeing it stays with the caller.
WString TextOf(BSTR text) { return WString(text == nullptr ? u"" : text, SysStringLen(text)); }

// The value as a string variant; false when it is none.
bool AsText(const VARIANT& value, WString& text) {
  // The conversion goes into a variant of its own, so `value` is unchanged. VT_NULL does not
  // convert and gives false, whereas VT_EMPTY converts to an empty text; callers that must tell
  // these from real text check for them first.
  ScopedVariant converted;
  if (FAILED(VariantChangeType(converted.get(), &value, 0, VT_BSTR))) return false;
  text = TextOf(converted->bstrVal);
  return true;
}

bool IsNull(const VARIANT& value) { return value.vt == VT_NULL || value.vt == VT_EMPTY; }

// adLongVarWChar is not among these: MakeDocument and AddAttribute treat long text as a case of
// its own.
bool IsStringType(DataTypeEnum type) {
  return type == adBSTR || type == adChar || type == adWChar || type == adVarChar || type == adVarWChar;
}

// The shortest text that reads back to the same number.
template <typename Number>
WString NumberText(Number number) {
  // The longest shortest form of a double has 24 characters, as in -1.7976931348623157e+308, so
  // to_chars cannot run out of room and its error code needs no check.
  char text[64];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, number);
  return UTF8ToWide(std::string(text, result.ptr));
}

// Enters COM on this thread for the length of a scope.
struct ComScope {
  ComScope() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
  ~ComScope() { CoUninitialize(); }
};

// Closes an ADO object when its scope ends, whichever way it ends.
template <typename T>
struct Closing {
  // Borrowed, not owned: declare the Closing after the ComPtr it is taken from, so that Close runs
  // before the last reference is released.
  T* object;
  ~Closing() {
    if (object != nullptr) object->Close();
  }
};

}  // namespace

// One column of the open recordset. Name and type are read once per run; the field object is kept
// because it gives the value and status of whichever row the recordset stands on.
struct DatabaseCrawlerImpl::Column {
  ComPtr<Field> field;
  WString name;
  DataTypeEnum type = adEmpty;
  // Of the value at the current row.
  int32_t status = adFieldOK;
};

// Carried through the handling of one row so that SkipRow and LeaveOut together count at most one
// error for it, however many columns they log.
struct DatabaseCrawlerImpl::RowReport {
  // "Row <URL>"; "Row" before the URL is known.
  WString label = u"Row";
  // Whether an error was counted for the row.
  bool counted = false;
};

DatabaseCrawlerImpl::DatabaseCrawlerImpl(CrawlerCollectionInterface* collection)
    : CrawlerImpl(collection), connectionFactory_(&OdbcConnection::Create) {}

DatabaseCrawlerImpl::~DatabaseCrawlerImpl() = default;

// Settings.

void DatabaseCrawlerImpl::InitializeDatabaseCrawler(const DatabaseCrawlerSettings* settings) {
  if (settings == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"InitializeDatabaseCrawler");
  {
    // The lock covers only the copying of the settings; the base initialization and the reading of
    // the statistics file run without it.
    MutexGuard guard(lock_);
    userName_ = settings->userName;
    password_ = settings->password;
    connectionString_ = settings->connectionString;
    sql_ = settings->sql;
    bodyType_ = settings->BodyType;
    deleteBeforeCrawl_ = settings->DeleteBeforeCrawl;
  }
  InitializeCrawler(settings);
  ReadStatistics(true);
}

WString DatabaseCrawlerImpl::GetUserName() {
  MutexGuard guard(lock_);
  return userName_;
}

WString DatabaseCrawlerImpl::GetPassword() {
  MutexGuard guard(lock_);
  // The real password is not given out. SetPassword ignores this same placeholder, so a client
  // that reads the settings and writes them all back leaves the stored password as it was.
  return password_.empty() ? WString() : WString(kPasswordPlaceholder);
}

WString DatabaseCrawlerImpl::GetConnectionString() {
  MutexGuard guard(lock_);
  return connectionString_;
}

WString DatabaseCrawlerImpl::GetRootDirectory() {
  MutexGuard guard(lock_);
  return root_;
}

WString DatabaseCrawlerImpl::GetSql() {
  MutexGuard guard(lock_);
  return sql_;
}

bool DatabaseCrawlerImpl::GetDeleteBeforeCrawl() {
  MutexGuard guard(lock_);
  return deleteBeforeCrawl_;
}

int32_t DatabaseCrawlerImpl::GetBodyType() {
  MutexGuard guard(lock_);
  return bodyType_;
}

template <typename T>
void DatabaseCrawlerImpl::Store(T& field, const T& value) {
  MutexGuard guard(lock_);
  // An unchanged value costs no save. For a changed one the save runs under the same lock, so
  // another setter waits until it is done.
  if (field == value) return;
  field = value;
  SaveCrawler();
}

void DatabaseCrawlerImpl::SetUserName(const WString& user) {
  RequireNoNul(user, u"user name");
  Store(userName_, user);
}

void DatabaseCrawlerImpl::SetPassword(const WString& password) {
  if (password == kPasswordPlaceholder) return;
  RequireNoNul(password, u"password");
  Store(password_, password);
}

void DatabaseCrawlerImpl::SetConnectionString(const WString& connection) {
  RequireNoNul(connection, u"connection string");
  Store(connectionString_, connection);
}

void DatabaseCrawlerImpl::SetSql(const WString& sql) {
  RequireNoNul(sql, u"SQL statement");
  Store(sql_, sql);
}

void DatabaseCrawlerImpl::SetRootDirectory(const WString& folder) {
  RequireNoControlCharacter(folder, u"root directory");
  MutexGuard guard(lock_);
  if (folder == root_) return;
  root_ = WithTrailingSeparator(folder);
  SaveCrawler();
}

void DatabaseCrawlerImpl::SetDeleteBeforeCrawl(bool value) { Store(deleteBeforeCrawl_, value); }

void DatabaseCrawlerImpl::SetBodyType(int32_t bodyType) { Store(bodyType_, bodyType); }

void DatabaseCrawlerImpl::GetCrawlStats(int32_t* statistics) {
  if (statistics == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"GetCrawlStats (Database Crawler)");
  // `statistics` must have room for kDatabaseCrawlStatistics.count values. Each counter is loaded
  // by itself, so while a crawl runs the numbers may come from slightly different moments.
  for (int i = 0; i < kDatabaseCrawlStatistics.count; ++i) statistics[i] = statistics_[i].load();
}

void DatabaseCrawlerImpl::DeclareAttributes(AttributeAndFieldManager* attributes) {
  const WString owner = GetName();
  attributes->AddAttributeExclusive(u"__uri", u"__uri", false, false, false, 0, false, owner);
  attributes->AddAttributeExclusive(u"__crawler", u"__crawler", false, false, false, 0, false, owner);
  attributes->AddAttributeExclusive(u"__modified", u"LMT", true, false, false, 2, false, owner);
  attributes->AddAttribute(u"__title", 0, owner);
  attributes->AddAttributeExclusive(u"__url", u"__url", true, false, false, 0, false, owner);
}

void DatabaseCrawlerImpl::SetConnectionFactory(ConnectionFactory factory) {
  // Connect copies the factory when it starts, so a new one takes effect from the next connection
  // on.
  MutexGuard guard(lock_);
  connectionFactory_ = std::move(factory);
}

// Files.

void DatabaseCrawlerImpl::Save(OutputStream& out) {
  MutexGuard guard(lock_);
  CrawlerImpl::Save(out);
  // The fields have no tags, so Load must read them in exactly this order. A new field goes at the
  // end, with a higher version and a matching version test in Load.
  out.WriteVInt(kDatabaseCrawlerFileVersion);
  out.WriteString(userName_);
  // Written as a byte count and then the bytes. The owner passed here must be the one Load passes
  // to ReadSecretBytes for the same secret.
  const auto writeSecret = [&out](const WString& secret, const WString& owner) {
    const std::string bytes = ProtectSecretBytes(secret, owner);
    out.WriteVInt(static_cast<uint32_t>(bytes.size()));
    out.WriteBytes(bytes.data(), bytes.size());
  };
  writeSecret(password_, GetName());
  // It may hold a password of its own (PWD=...).
  writeSecret(connectionString_, ConnectionStringOwner());
  out.WriteString(sql_);
  out.WriteString(root_);
  out.WriteVInt(deleteBeforeCrawl_ ? 1 : 0);
  out.WriteVInt(static_cast<uint32_t>(bodyType_));
}

void DatabaseCrawlerImpl::Load(InputStream& in) {
  CrawlerImpl::Load(in);
  // The version decides how each field is read. In a version 6 file, for example, the password is
  // protected but the connection string is still plain text; a version 3 file has wide strings and
  // a root directory but no body type.
  const uint32_t version = in.ReadVInt();
  const auto readText = [&in, version](WString& out) {
    if (version <= 3) {
      ReadWideString(in, out, true);
    } else {
      in.ReadString(out);
    }
  };
  // Read into locals first, so that a read that throws in this part leaves the four stored
  // settings unchanged.
  WString user;
  WString password;
  WString connection;
  WString sql;
  // Protected from version `protectedFrom` on, plain text before.
  const auto readSecret = [&](uint32_t protectedFrom, const WString& owner, WString& out) {
    // Older files hold the secret as an ordinary text, which itself has two forms depending on the
    // version, so this goes through readText.
    if (version < protectedFrom) return readText(out);
    std::string bytes;
    in.ReadByteString(bytes);
    out = ReadSecretBytes(bytes, owner);
  };
  readText(user);
  readSecret(6, GetName(), password);
  readSecret(8, ConnectionStringOwner(), connection);
  readText(sql);
  {
    MutexGuard guard(lock_);
    userName_ = std::move(user);
    password_ = std::move(password);
    connectionString_ = std::move(connection);
    sql_ = std::move(sql);
    if (version >= 2) {
      readText(root_);
      deleteBeforeCrawl_ = in.ReadVInt() != 0;
    }
    if (version >= 5) bodyType_ = static_cast<int32_t>(in.ReadVInt());
  }
  // Only files older than version 7 have their last crawl time taken from the statistics file.
  ReadStatistics(version < 7);
}

// Gives the connection string a different owner text from the password's. Save and Load both get
// it here, so they agree as long as the crawler's name is the same.
WString DatabaseCrawlerImpl::ConnectionStringOwner() { return GetName() + u" (its connection string)"; }

void DatabaseCrawlerImpl::ReadStatistics(bool takeLastCrawlTime) {
  // Cleared first because the file may be missing or end early, and counters of an earlier state
  // must not remain behind the values read.
  for (auto& statistic : statistics_) statistic.store(0);
  try {
    Ref<InputStream> in = collection_->GetDirectory()->OpenInput(GetName() + u".stats", kStatisticsBufferSize);
    for (int i = 0; i < kDatabaseCrawlStatistics.count; ++i) {
      statistics_[i].store(static_cast<int32_t>(in->ReadVInt()));
      // It is the start of the earlier crawl that counts, not its end: rows changed while that
      // crawl was running are then still newer than the time. If the file cannot be opened, the
      // last crawl time is left alone.
      if (i == kStartTime && takeLastCrawlTime) SetLastCrawlTime(statistics_[i].load());
    }
  } catch (const ServerRuntimeError&) {
    // A missing or short file: what was not read stays 0.
  }
}

void DatabaseCrawlerImpl::SetCrawlEndTime(int32_t time) { statistics_[kEndTime].store(time); }

void DatabaseCrawlerImpl::WriteStatistics() {
  int32_t statistics[kDatabaseCrawlStatistics.count];
  GetCrawlStats(statistics);
  WriteStatisticsFile(statistics, kDatabaseCrawlStatistics.count);
}

// Connecting.

ComPtr<Connection> DatabaseCrawlerImpl::Connect(bool reportFailure) {
  // With `reportFailure`, as in a crawl, a failure is counted and reported and the result is null.
  // Without it, as in the preview, a failed Open throws the driver's last error. A connection that
  // is returned is open, and the caller has to close it.
  ConnectionFactory factory;
  WString user;
  WString password;
  WString property;
  {
    // Copied out so that the lock is not held during Open, which can wait long for a server; the
    // getters and setters stay usable meanwhile.
    MutexGuard guard(lock_);
    factory = connectionFactory_;
    user = userName_;
    password = password_;
    property = connectionString_;
  }
  const auto failed = [&](const WString& cause) {
    Count(kErrors);
    // Two passes, because a password can appear in two ways: as a PWD or Password value written
    // into the connection string, and as the separately stored password standing anywhere else in
    // it.
    ReportCrawlFailure(FormatWide(u"connect to %ls (user=%ls)", HideSecret(MaskConnectionSecrets(property), password),
                                  user),
                       cause);
    return ComPtr<Connection>();
  };
  ComPtr<Connection> connection;
  const HRESULT made = factory(connection.Out());
  if (FAILED(made) || !connection) {
    // The preview gives nothing then.
    if (!reportFailure) return ComPtr<Connection>();
    return failed(FormatWide(u"no connection could be made (0x%08x)", static_cast<uint32_t>(made)));
  }
  const CallText composed(ComposeConnectionString(property, user, password));
  const CallText userText(user);
  const CallText passwordText(password);
  if (SUCCEEDED(connection->Open(composed.get(), userText.get(), passwordText.get(), adOptionUnspecified))) {
    return connection;
  }
  if (!reportFailure) throw ServerRuntimeError(kErrorDatabase, LastErrorText(*connection));
  return failed(LogErrors(*connection));
}

std::vector<DatabaseCrawlerImpl::ConnectionError> DatabaseCrawlerImpl::ReadErrors(Connection& connection) {
  // The lock is held only for this copy, not during the ADO calls below.
  const WString password = [this] {
    MutexGuard guard(lock_);
    return password_;
  }();
  std::vector<ConnectionError> read;
  ComPtr<Errors> errors;
  int32_t count = 0;
  // A connection whose errors cannot be read counts as one without errors; both callers have an
  // answer for an empty list.
  if (FAILED(connection.get_Errors(errors.Out())) || FAILED(errors->get_Count(&count))) return read;
  for (int32_t i = 0; i < count; ++i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    ComPtr<Error> error;
    int32_t number = 0;
    BSTR description = nullptr;
    if (FAILED(errors->get_Item(index, error.Out())) || FAILED(error->get_Number(&number)) ||
        FAILED(error->get_Description(&description))) {
      // get_Description comes last in the chain, so an entry skipped here has left no description
      // to free.
      continue;
    }
    // Drivers may quote parts of the connection string in their messages, so the password is
    // replaced before the text can reach a log or an exception.
    read.push_back({static_cast<uint32_t>(number), HideSecret(TextOf(description), password)});
    SysFreeString(description);
  }
  return read;
}

WString DatabaseCrawlerImpl::LogErrors(Connection& connection) {
  // Every error gets its own log line, and the texts are also joined for the crawl report: "A" and
  // "B" give "A; B".
  WString cause;
  for (const ConnectionError& error : ReadErrors(connection)) {
    OutputToLog(3, "Error number: %x\t%ls\n", error.number, error.description);
    if (!cause.empty()) cause += u"; ";
    cause += error.description;
  }
  return cause.empty() ? WString(u"the driver gave no reason") : cause;
}

WString DatabaseCrawlerImpl::LastErrorText(Connection& connection) {
  const std::vector<ConnectionError> errors = ReadErrors(connection);
  if (errors.empty()) return WString();
  // Only the last entry of the list is used. The text becomes the message of the exception the
  // preview raises.
  return FormatWide(u"Error number: %x\t %ls<br>", errors.back().number, errors.back().description);
}

// The crawl.

void DatabaseCrawlerImpl::Crawl(bool) {
  // Reset so that the counts, and the file written below, describe this crawl alone.
  for (auto& statistic : statistics_) statistic.store(0);
  statistics_[kStartTime].store(CrawlTimeNow());
  LogCrawlStarted(GetName(), statistics_[kStartTime].load());
  // After a stop or a failure the next crawl selects again what this one
  // did not reach.
  std::optional<int32_t> complete;
  try {
    if (GetDeleteBeforeCrawl()) RemoveDocumentsBeforeCrawl();
    complete = CrawlRows();
  } catch (...) {
    // Nothing thrown by the crawl itself leaves this method: `complete` stays empty, and the steps
    // below still finish the crawl and write its statistics.
    Count(kErrors);
    LogCrawlAborted();
  }
  // Comes before the statistics are written, so that a failure here is still in the error count of
  // the file and the log.
  if (!FinishCrawl(complete)) Count(kErrors);
  statistics_[kEndTime].store(CrawlTimeNow());
  WriteStatistics();
  int32_t ended[kDatabaseCrawlStatistics.count];
  GetCrawlStats(ended);
  LogCrawlEnded(GetName(), ended, kDatabaseCrawlStatistics);
}

void DatabaseCrawlerImpl::RemoveDocumentsBeforeCrawl() {
  // Set to 0 so that a statement with the marker selects from the beginning again. With the old
  // time, rows unchanged since the last crawl would lose their documents below and not be selected
  // to replace them.
  SetLastCrawlTime(0);
  collection_->RemoveDocumentsByAttribute(u"__crawler", GetName());
  SaveCrawler();
}

std::optional<int32_t> DatabaseCrawlerImpl::CrawlRows() {
  // Declared first so that it is destroyed last: the connection and recordset must be closed and
  // released before this thread leaves COM.
  const ComScope com;
  ComPtr<Connection> connection = Connect(true);
  if (!connection) return std::nullopt;
  const Closing<Connection> closeConnection{connection.get()};
  RerunRows rerun;
  int32_t since = GetLastCrawlTime();
  // Say the last crawl time is 1000 and the first run begins at 1060 and finds new rows. The next
  // run then selects from 1060 and begins at 1061 or later, say at 1075. If it brings nothing new,
  // 1075 is returned as the time the crawl is complete up to. A statement without the marker runs
  // once.
  for (;;) {
    bool repeat = false;
    const CallText statement(ReplaceLastCrawlTimeMarker(GetSql(), since, &repeat));
    // The marker counts whole seconds: a run that began within the second
    // it names would select again all that the run before it selected, and
    // the runs would follow each other without end within that second.
    // Begun after it, each run selects only the rows changed since the one
    // before it began, and reads again at most those of that one second.
    if (repeat && !WaitPastSecond(since)) return std::nullopt;
    // Taken before the statement selects: a row changed from now on, even
    // one this run reads, is newer than it.
    const int32_t began = CrawlTimeNow();
    ComPtr<Recordset> rows;
    // Success without a recordset counts as a failure too, since CrawlRun needs one to read from.
    if (FAILED(connection->Execute(statement.get(), nullptr, adCmdText, rows.Out())) || !rows) {
      Count(kErrors);
      ReportCrawlFailure(u"execute its SQL statement", LogErrors(*connection));
      return std::nullopt;
    }
    // Closes the recordset at the end of each pass, before the statement is executed again on the
    // same connection.
    const Closing<Recordset> closeRows{rows.get()};
    switch (CrawlRun(*rows, repeat ? &rerun : nullptr)) {
      case RunEnd::kNewRows:
        break;
      case RunEnd::kNothingNew:
        return began;
      case RunEnd::kStopped:
        return std::nullopt;
      case RunEnd::kFailed:
        // CrawlRun has reported the cause but not counted it, so the error is counted here.
        Count(kErrors);
        return std::nullopt;
    }
    if (!repeat) return began;
    since = began;
  }
}

bool DatabaseCrawlerImpl::WaitPastSecond(int32_t second) {
  // Tests for equality only, so the wait also ends if the clock is set back. The stop request is
  // checked at every poll, and false means the crawl was stopped, not that time ran out.
  while (CrawlTimeNow() == second) {
    if (!ShouldContinue()) return false;
    std::this_thread::sleep_for(kClockPoll);
  }
  return true;
}

DatabaseCrawlerImpl::RunEnd DatabaseCrawlerImpl::CrawlRun(Recordset& rows, RerunRows* rerun) {
  ComPtr<Fields> fields;
  Check(rows.get_Fields(fields.Out()), "Fields");
  int32_t count = 0;
  Check(fields->get_Count(&count), "Fields.Count");
  std::vector<Column> columns(static_cast<size_t>(count));
  // -1 means the column is absent. The names are compared without regard to letter case, and if
  // one occurs twice the later column wins.
  int body = -1;
  int file = -1;
  int url = -1;
  for (int32_t i = 0; i < count; ++i) {
    Column& column = columns[static_cast<size_t>(i)];
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    Check(fields->get_Item(index, column.field.Out()), "Fields.Item");
    BSTR name = nullptr;
    Check(column.field->get_Name(&name), "Field.Name");
    column.name = TextOf(name);
    SysFreeString(name);
    Check(column.field->get_Type(&column.type), "Field.Type");
    if (EqualsNoCase(column.name, u"__body")) body = i;
    if (EqualsNoCase(column.name, u"__filename")) file = i;
    if (EqualsNoCase(column.name, u"__url")) url = i;
  }
  const char16_t* unusable = nullptr;
  // A usable statement has a __url and exactly one of __body and __filename. This is settled
  // before any row is read, so an unusable statement adds no documents at all.
  if (body < 0 && file < 0) {
    unusable = u"SQL statement does not define a body or filename for crawler %ls";
  } else if (body >= 0 && file >= 0) {
    unusable = u"SQL statement defines both a body and a filename for crawler %ls";
  } else if (url < 0) {
    unusable = u"SQL statement does not define a url for crawler %ls";
  }
  if (unusable != nullptr) {
    ReportCrawlFailure(u"use its SQL statement", FormatWide(unusable, GetName()));
    return RunEnd::kFailed;
  }
  // The one column that supplies the document's content, whichever of the two it is.
  const size_t role = static_cast<size_t>(body >= 0 ? body : file);
  std::vector<ScopedVariant> values(columns.size());
  bool anyNew = false;
  VARIANT_BOOL atEnd = VARIANT_FALSE;
  Check(rows.get_EOF(&atEnd), "EOF");
  while (atEnd == VARIANT_FALSE) {
    if (!ShouldContinue()) return RunEnd::kStopped;
    for (size_t i = 0; i < columns.size(); ++i) {
      Check(columns[i].field->get_Value(values[i].get()), "Field.Value");
      Check(columns[i].field->get_Status(&columns[i].status), "Field.Status");
    }
    // Every row of a repeated run must reach Read, even once `anyNew` is set, so the test must not
    // be shortened by checking `anyNew` first. Without `rerun` any row counts as new, which has no
    // effect because the statement is not run again.
    if (rerun == nullptr || rerun->Read(values)) anyNew = true;
    // Rows the previous run already read are crawled again too; Read decides only whether another
    // run is needed.
    CrawlRow(columns, values, role, body >= 0, static_cast<size_t>(url));
    // Counts every row read, including those CrawlRow skipped.
    Count(kProcessed);
    const HRESULT moved = rows.MoveNext();
    if (FAILED(moved)) {
      ReportCrawlFailure(u"read the rows of its SQL statement",
                         FormatWide(u"the next row cannot be read (0x%08x)", static_cast<uint32_t>(moved)));
      return RunEnd::kFailed;
    }
    Check(rows.get_EOF(&atEnd), "EOF");
  }
  // Reached only when the run has read all its rows; a stopped or failed run ends the crawl, so
  // its rows are not compared with a later one.
  if (rerun != nullptr) rerun->EndRun();
  return anyNew ? RunEnd::kNewRows : RunEnd::kNothingNew;
}

void DatabaseCrawlerImpl::CrawlRow(std::vector<Column>& columns, const std::vector<ScopedVariant>& values,
                                   size_t role, bool body, size_t url) {
  RowReport row;
  WString address;
  // The URL is checked before anything is built, since it also labels every later log line of the
  // row. An empty text is refused like a value that is no text.
  if (columns[url].status != adFieldOK || !AsText(*values[url], address) || address.empty()) {
    SkipRow(row, columns[url].status == adFieldIsNull ? u"__url is NULL" : u"__url is no text");
    return;
  }
  row.label = u"Row <" + address + u">";
  IDocument* document = MakeDocument(row, columns[role], *values[role], body);
  // MakeDocument has logged and counted the reason already.
  if (document == nullptr) return;
  for (size_t i = 0; i < columns.size(); ++i) {
    // The content column is not repeated as an attribute. The __url column is not left out, so it
    // becomes an attribute like the others.
    if (i != role) AddAttribute(row, *document, columns[i], *values[i]);
  }
  AddRowDocument(document);
}

void DatabaseCrawlerImpl::SkipRow(RowReport& row, const WString& cause) {
  OutputToLog(2, "%ls skipped: %ls (crawler=%ls)", row.label, cause, GetName());
  if (!row.counted) Count(kErrors);
  row.counted = true;
}

void DatabaseCrawlerImpl::LeaveOut(RowReport& row, const Column& column, const WString& cause) {
  // Unlike SkipRow this drops one column only, and the document is still added. A row with two
  // binary columns gives two log lines but one error.
  OutputToLog(2, "%ls: column %ls left out: %ls (crawler=%ls)", row.label, column.name, cause, GetName());
  if (!row.counted) Count(kErrors);
  row.counted = true;
}

IDocument* DatabaseCrawlerImpl::MakeDocument(RowReport& row, const Column& column, const VARIANT& value, bool body) {
  const WString role = body ? u"__body" : u"__filename";
  const bool longText = column.type == adLongVarWChar;
  WString text;
  // NULL can show in the field's status or in the variant itself, so both are checked, and it gets
  // a message of its own instead of the type error below.
  if (column.status == adFieldIsNull || (column.status == adFieldOK && IsNull(value))) {
    SkipRow(row, role + u" is NULL");
    return nullptr;
  }
  if ((!IsStringType(column.type) && !longText) || column.status != adFieldOK || !AsText(value, text)) {
    SkipRow(row, role + u" must be a string type");
    return nullptr;
  }
  if (!body) return ParseRowFile(row, text);
  // Only long text is parsed as HTML, and only when the body type is not 0; any other body becomes
  // the document's text as it stands.
  if (!longText || GetBodyType() == 0) return new Document(text.c_str(), GetDefaultLanguage());
  const std::string html = ToUtf8String(text);
  IDocument* parsed = DocParser::Instance().ParseBuffer(GetDefaultCharacterEncoding(), u"text/html", html.data(),
                                                        static_cast<int>(html.size()), 0);
  if (parsed == nullptr) SkipRow(row, u"__body gives no document as HTML");
  return parsed;
}

IDocument* DatabaseCrawlerImpl::ParseRowFile(RowReport& row, const WString& name) {
  const WString root = GetRootDirectory();
  // Without a root a name could reach any file the server may read.
  if (root.empty()) {
    SkipRow(row, u"__filename names a file, and the crawler has no root directory (setRootDirectory) to find it "
                 u"under");
    return nullptr;
  }
  const WString path = root + name;
  // The name comes from the database. With the root "/data/" the name "a/../../x" gives a path
  // that begins with the root yet names "/x", so the joined path is checked after resolving and
  // before any parser opens it.
  if (!ResolvesUnderRoot(root, path)) {
    SkipRow(row, path + u" is not a file under the root directory");
    return nullptr;
  }
  IDocument* parsed = DocParser::Instance().ParseDocumentByExtension(GetDefaultCharacterEncoding(), path, 0);
  // The parser host has told why.
  if (parsed == nullptr) SkipRow(row, path + u" gives no document");
  return parsed;
}

void DatabaseCrawlerImpl::AddAttribute(RowReport& row, IDocument& document, Column& column, const VARIANT& value) {
  // NULL is ordinary in an optional column, so it gives no attribute and no error, unlike a status
  // that reports a bad value. Conversions that fail further down also just leave the attribute
  // out.
  if (column.status == adFieldIsNull || (column.status == adFieldOK && IsNull(value))) return;
  if (column.status != adFieldOK) {
    LeaveOut(row, column, u"its value is not of the column's type");
    return;
  }
  const WChar* name = column.name.c_str();
  ScopedVariant converted;
  switch (column.type) {
    case adSmallInt: case adInteger: case adTinyInt: case adUnsignedTinyInt:
      if (SUCCEEDED(VariantChangeType(converted.get(), &value, 0, VT_I4))) {
        document.AddStringAttribute(name, FormatWide(u"%d", converted->lVal).c_str());
      }
      return;
    case adUnsignedSmallInt: case adUnsignedInt:
      // Read as a double because values above 2147483647 do not fit VT_I4, while a double holds
      // every 32-bit unsigned number exactly: 4000000000 gives "4000000000". The range is tested
      // first because casting a double outside it is undefined.
      if (SUCCEEDED(VariantChangeType(converted.get(), &value, 0, VT_R8)) && converted->dblVal >= 0 &&
          converted->dblVal <= UINT32_MAX) {
        document.AddStringAttribute(name, FormatWide(u"%u", static_cast<uint32_t>(converted->dblVal)).c_str());
      }
      return;
    case adSingle: case adDouble:
      if (SUCCEEDED(VariantChangeType(converted.get(), &value, 0, VT_R8))) {
        // A single goes back to float first: 0.1 gives "0.1", whereas the same value printed as a
        // double would give "0.10000000149011612".
        const WString text = column.type == adSingle ? NumberText(static_cast<float>(converted->dblVal))
                                                     : NumberText(converted->dblVal);
        document.AddStringAttribute(name, text.c_str());
      }
      return;
    case adBSTR: case adChar: case adWChar: case adVarChar: case adVarWChar: {
      WString text;
      if (AsText(value, text)) document.AddStringAttribute(name, text.c_str());
      return;
    }
    case adLongVarWChar: {
      int32_t size = 0;
      Check(column.field->get_ActualSize(&size), "Field.ActualSize");
      WString text;
      // Without a reported size there is nothing to ask GetChunk for, so the value already read
      // for the row is used.
      if (size == 0) {
        if (!AsText(value, text)) return;
      } else {
        ScopedVariant chunk;
        Check(column.field->GetChunk(size, chunk.get()), "Field.GetChunk");
        if (IsNull(*chunk) || !AsText(*chunk, text)) return;
      }
      document.AddStringAttribute(name, text.c_str());
      return;
    }
    case adDBDate: case adDBTimeStamp: {
      struct tm broken = {};
      if (FAILED(VariantChangeType(converted.get(), &value, 0, VT_DATE)) || !OleDateToTm(converted->date, broken)) {
        return;
      }
      // The date is read as local time.
      document.AddTimeAttribute(name, static_cast<int32_t>(mktime(&broken)));
      return;
    }
    case adBinary: case adVarBinary: case adLongVarBinary:
      LeaveOut(row, column, u"binary data is no attribute value");
      return;
    default:
      // The other types (big integers, decimals, booleans, dates) give no
      // attribute.
      return;
  }
}

void DatabaseCrawlerImpl::AddRowDocument(IDocument* document) {
  // The mark by which RemoveDocumentsBeforeCrawl later finds this crawler's documents, so both
  // must use the same name.
  document->AddStringAttribute(u"__crawler", GetName().c_str());
  int32_t result = 0;
  // Caught here so that one document the collection rejects costs one error and not the rest of
  // the crawl. The document was not taken over then, so it is released.
  try {
    result = collection_->AddDocument(document);
  } catch (...) {
    OutputToLog(1, "Warning. Failed to added document: %ls", DescribeCurrentException());
    Count(kErrors);
    document->Release();
    return;
  }
  Count(result == 1 ? kDuplicates : kAdded);
  // Only a document the collection took (0) is the collection's now.
  if (result != 0) document->Release();
}

// The preview.

void DatabaseCrawlerImpl::GetTestResults(std::vector<WString>& columns, std::vector<std::vector<WString>>& rows) {
  const ComScope com;
  ComPtr<Connection> connection = Connect(false);
  // `columns` and `rows` are cleared only further down, so without a connection they keep what the
  // caller had in them.
  if (!connection) return;
  const Closing<Connection> closeConnection{connection.get()};
  bool marker = false;
  // Filled in with the stored last crawl time, so the preview shows the rows the next crawl would
  // begin with. `marker` is not needed, as the preview never repeats the statement.
  const CallText statement(ReplaceLastCrawlTimeMarker(GetSql(), GetLastCrawlTime(), &marker));
  columns.clear();
  rows.clear();
  ComPtr<Recordset> records;
  if (FAILED(connection->Execute(statement.get(), nullptr, adCmdText, records.Out())) || !records) {
    throw ServerRuntimeError(kErrorDatabase, LastErrorText(*connection));
  }
  const Closing<Recordset> closeRecords{records.get()};
  ComPtr<Fields> fields;
  Check(records->get_Fields(fields.Out()), "Fields");
  int32_t count = 0;
  Check(fields->get_Count(&count), "Fields.Count");
  std::vector<ComPtr<Field>> items(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    Check(fields->get_Item(index, items[static_cast<size_t>(i)].Out()), "Fields.Item");
    BSTR name = nullptr;
    Check(items[static_cast<size_t>(i)]->get_Name(&name), "Field.Name");
    columns.push_back(TextOf(name));
    SysFreeString(name);
  }
  VARIANT_BOOL atEnd = VARIANT_FALSE;
  Check(records->get_EOF(&atEnd), "EOF");
  // An empty result gives the column names and no rows.
  for (int shown = 0; shown < kPreviewRows && atEnd == VARIANT_FALSE; ++shown) {
    std::vector<WString>& row = rows.emplace_back();
    for (const ComPtr<Field>& item : items) {
      ScopedVariant value;
      Check(item->get_Value(value.get()), "Field.Value");
      WString text;
      // Tested before AsText, which would turn an empty variant into an empty text.
      if (value->vt == VT_EMPTY) {
        text = u"--null--";
      } else if (!AsText(*value, text)) {
        text = u"<unknown>";
      } else if (text.size() > kPreviewUnits) {
        text = text.substr(0, kPreviewUnits) + u" ...";
      }
      row.push_back(std::move(text));
    }
    // A row that cannot be reached ends the preview with the rows gathered so far, where a crawl
    // would report a failure.
    if (FAILED(records->MoveNext())) break;
    Check(records->get_EOF(&atEnd), "EOF");
  }
}

// Creation.

Ref<ICrawler> CreateDatabaseCrawlerWithSettings(const DatabaseCrawlerSettings* settings,
                                                CrawlerCollectionInterface* collection) {
  Ref<DatabaseCrawlerImpl> crawler = MakeRef<DatabaseCrawlerImpl>(collection);
  // Throws on null settings, in which case nothing has been saved yet.
  crawler->InitializeDatabaseCrawler(settings);
  crawler->SaveCrawler();
  return crawler;
}

Ref<ICrawler> CreateDatabaseCrawler(int32_t, const WString& name, CrawlerCollectionInterface* collection) {
  // Only the name is given, so the other settings keep the defaults of DatabaseCrawlerSettings
  // until the setters change them.
  const DatabaseCrawlerSettings settings(name);
  return CreateDatabaseCrawlerWithSettings(&settings, collection);
}

Ref<ICrawler> LoadDatabaseCrawler(const Ref<InputStream>& stream, CrawlerCollectionInterface* collection) {
  Ref<DatabaseCrawlerImpl> crawler = MakeRef<DatabaseCrawlerImpl>(collection);
  // The state comes from the stream, so unlike a newly created crawler this one is not saved here.
  crawler->InitializeFromStream(stream);
  return crawler;
}

}  // namespace Toveld
