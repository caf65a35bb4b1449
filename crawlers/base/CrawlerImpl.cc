/*
 * Runs the part of a crawl that all crawler types share and keeps a crawler's settings, schedules
 * and filter rules in its files. Start sets the status and starts a thread; Run holds the
 * collection, refreshes the filters and calls the type's Crawl, which polls ShouldContinue.
 * statusLock_ guards the status changes, the thread count and collectionGone_, while lock_ guards
 * settings, rules and schedules. lock_ is taken again by methods that already hold it, so it must
 * stay re-entrant; statusLock_ is not. Where both are needed, statusLock_ comes first.
 */
#include "crawlers/base/CrawlerImpl.h"

#include <algorithm>
#include <limits>

#include "collections/CrawlerTypeHook.h"
#include "crawlers/base/CrawlLog.h"
#include "crawlers/base/CrawlTime.h"
#include "crawlers/base/CrawlerFile.h"
#include "crawlers/base/CrawlerFilterFile.h"
#include "crawlers/base/RunningCrawls.h"
#include "crawlers/schedule/CrawlScheduleJobs.h"
#include "crawlers/schedule/Scheduler.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "parsers/ParserContract.h"
#include "runtime/ClientText.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

WString CrawlerFileName(const WString& name) { return name + u".crawler"; }
WString FilterFileName(const WString& name) { return name + u".conf"; }

void WriteBool(OutputStream& out, bool value) { out.WriteVInt(value ? 1 : 0); }
// Negative numbers survive the unsigned form: -1 is written as 4294967295, and ReadInt32 casts it
// back to -1.
uint32_t ToVInt(int32_t value) { return static_cast<uint32_t>(value); }
int32_t ReadInt32(InputStream& in) { return static_cast<int32_t>(in.ReadVInt()); }

}  // namespace

template <typename I>
CrawlerImpl<I>::CrawlerImpl(CrawlerCollectionInterface* collection) : collection_(collection) {}

// Takes the crawler's jobs out of the scheduler, where they would otherwise outlive it. A crawl
// thread holds a reference until its last step, so none is still crawling here.
template <typename I>
CrawlerImpl<I>::~CrawlerImpl() {
  status_.store(CRAWLER_SHUTTING_DOWN);
  MutexGuard guard(lock_);
  DropScheduleJobs();
}

// Initialization.

template <typename I>
void CrawlerImpl<I>::InitializeFromStream(Ref<InputStream> stream) {
  // Load comes first because the name it reads selects the attributes to remove. They are removed
  // before being declared anew, so one the crawler no longer declares does not linger.
  Load(*stream);
  AttributeAndFieldManager* attributes = collection_->GetAttributeAndFieldManager();
  attributes->RemoveOwnerAttributes(GetName());
  this->DeclareAttributes(attributes);
}

template <typename I>
void CrawlerImpl<I>::InitializeCrawler(const CrawlerSettings* settings) {
  if (settings == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"InitializeCrawler");
  {
    MutexGuard guard(lock_);
    name_ = settings->name;
    defaultLanguage_ = settings->DefaultLanguage;
    optimizeAfterCrawl_ = settings->OptimizeAfterCrawl;
    defaultCharacterEncoding_ = settings->DefaultCharacterEncoding;
    deleteOnMissingSource_ = settings->DeleteOnMissingSource;
    filterRules_ = settings->filterRules;
    // Rules that only lived in memory would be gone after a restart.
    if (!filterRules_.empty()) WriteFilters();
  }
  this->DeclareAttributes(collection_->GetAttributeAndFieldManager());
}

// Settings.

template <typename I>
WString CrawlerImpl<I>::GetName() {
  MutexGuard guard(lock_);
  return name_;
}

template <typename I>
int32_t CrawlerImpl<I>::GetLastCrawlTime() {
  MutexGuard guard(lock_);
  return lastCrawlTime_;
}

template <typename I>
int32_t CrawlerImpl<I>::GetDefaultLanguage() {
  MutexGuard guard(lock_);
  return defaultLanguage_;
}

template <typename I>
bool CrawlerImpl<I>::GetOptimizeAfterCrawl() {
  MutexGuard guard(lock_);
  return optimizeAfterCrawl_;
}

template <typename I>
int32_t CrawlerImpl<I>::GetDefaultCharacterEncoding() {
  MutexGuard guard(lock_);
  return defaultCharacterEncoding_;
}

template <typename I>
bool CrawlerImpl<I>::GetDeleteOnMissingSource() {
  MutexGuard guard(lock_);
  return deleteOnMissingSource_;
}

template <typename I>
void CrawlerImpl<I>::SetLastCrawlTime(int32_t time) {
  MutexGuard guard(lock_);
  lastCrawlTime_ = time;
}

// The time is set before the save because SaveCrawler writes the members as they stand. lock_ is
// held over both, so no other change slips in between.
template <typename I>
void CrawlerImpl<I>::RecordCompleteCrawl(int32_t start) {
  MutexGuard guard(lock_);
  lastCrawlTime_ = start;
  SaveCrawler();
}

// Fills in the time once, for a crawler file too old to vouch for its own: Load marks the time as
// known only above version 7. Later calls change nothing, and the value reaches the file with the
// next save.
template <typename I>
void CrawlerImpl<I>::RestoreLastCrawlTime(int32_t start) {
  MutexGuard guard(lock_);
  if (lastCrawlTimeKnown_) return;
  lastCrawlTime_ = start;
  lastCrawlTimeKnown_ = true;
}

template <typename I>
bool CrawlerImpl<I>::GetDocumentsRemoved() {
  MutexGuard guard(lock_);
  return documentsRemoved_;
}

template <typename I>
void CrawlerImpl<I>::SetDocumentsRemoved(bool value) {
  MutexGuard guard(lock_);
  documentsRemoved_ = value;
}

// Sets one setting and rewrites the whole crawler file, as SaveCrawler knows no partial save. An
// equal value returns early and costs no file write. `field` must be a member that lock_ guards.
template <typename I>
template <typename T>
void CrawlerImpl<I>::Change(T& field, const T& value) {
  MutexGuard guard(lock_);
  if (field == value) return;
  field = value;
  SaveCrawler();
}

template <typename I>
void CrawlerImpl<I>::SetDeleteOnMissingSource(bool value) {
  Change(deleteOnMissingSource_, value);
}

template <typename I>
void CrawlerImpl<I>::SetOptimizeAfterCrawl(bool value) {
  Change(optimizeAfterCrawl_, value);
}

template <typename I>
void CrawlerImpl<I>::SetDefaultLanguage(int32_t language) {
  // Documents of another number would be analysed as English and counted
  // under a language nobody can ask for.
  RequireInRange(u"default language", language, 0, LanguageProcessorTable::kLanguageCount - 1);
  Change(defaultLanguage_, language);
}

template <typename I>
void CrawlerImpl<I>::SetDefaultCharacterEncoding(int32_t encoding) {
  // Every file of another number would fail to parse.
  RequireInRange(u"default character encoding", encoding, 0, kCharsetCount - 1);
  Change(defaultCharacterEncoding_, encoding);
}

// The status machine.

template <typename I>
void CrawlerImpl<I>::Stop() {
  std::lock_guard guard(statusLock_);
  // The crawl thread notices at its next ShouldContinue and winds down by itself; Stop does not
  // wait for it. A paused crawl is left paused and has to be resumed before a Stop takes hold.
  if (status_.load() == CRAWLER_RUNNING) status_.store(CRAWLER_STOPPING);
}

template <typename I>
void CrawlerImpl<I>::Pause() {
  std::lock_guard guard(statusLock_);
  if (status_.load() != CRAWLER_RUNNING) return;
  // Reset before the status shows PAUSED, so that a crawl thread that sees
  // it always blocks.
  pauseEvent_.Reset();
  status_.store(CRAWLER_PAUSED);
}

template <typename I>
void CrawlerImpl<I>::Resume() {
  std::lock_guard guard(statusLock_);
  if (status_.load() != CRAWLER_PAUSED) return;
  // A thread that wakes before the status changes still goes on, because StopAsked is false for
  // PAUSED as well as for RUNNING.
  pauseEvent_.Set();
  status_.store(CRAWLER_RUNNING);
}

template <typename I>
void CrawlerImpl<I>::Start(bool smartRecrawl) {
  RequireNotDeleted();
  std::unique_lock guard(statusLock_);
  // A crawl shows STOPPED a little before its thread is gone; waiting here keeps two crawl threads
  // of one crawler from overlapping. The status is tested again afterwards, since another Start
  // may have won during the wait.
  WaitForFinishingCrawl(guard);
  if (collectionGone_ || status_.load() != CRAWLER_STOPPED) return;
  // The collection is there: its destruction would have ended the crawls
  // (collectionGone_) under this lock.
  collection_->RequireCrawlable();
  status_.store(CRAWLER_RUNNING);
  // Status and count are set before the thread exists: a thread that still found STOPPED would
  // give up at its first ShouldContinue, and its end would take the count below zero. Each failure
  // path below undoes both.
  ++crawlThreads_;
  // The server is stopping: its stop sequence has ended the crawls.
  if (!EnterRunningCrawls(Ref<ICrawler>(this))) {
    --crawlThreads_;
    status_.store(CRAWLER_STOPPED);
    return;
  }
  // The crawl thread's reference: the crawler outlives its thread.
  this->AddReference();
  if (StartCrawlThread(smartRecrawl)) return;
  --crawlThreads_;
  status_.store(CRAWLER_STOPPED);
  LeaveRunningCrawls(this);
  {
    LogSinkScope sink(collection_->GetLogSink());
    OutputToLog(1, "The crawl of %ls could not start: no thread could be started", GetName());
  }
  // Not the last reference: the caller holds one.
  this->DropReference();
}

// Waits until the last thread has left or a new crawl has begun, so callers must look at the
// status again. REQUIRES: `guard` holds statusLock_, which the wait releases meanwhile.
template <typename I>
void CrawlerImpl<I>::WaitForFinishingCrawl(std::unique_lock<std::mutex>& guard) {
  crawlThreadEnded_.wait(guard, [this] { return status_.load() != CRAWLER_STOPPED || crawlThreads_ == 0; });
}

// The flag travels as the thread's pointer argument: 1 for a smart recrawl, null otherwise. Run
// only compares it with null, so it is never dereferenced.
template <typename I>
bool CrawlerImpl<I>::StartCrawlThread(bool smartRecrawl) {
  return Thread::Start(smartRecrawl ? reinterpret_cast<void*>(1) : nullptr);
}

template <typename I>
bool CrawlerImpl<I>::ShouldContinue() {
  // Blocks the crawl thread while the crawl is paused. The status is read again after waking,
  // because the pause may have ended through EndCrawlLocked, which leads to STOPPING.
  if (status_.load() == CRAWLER_PAUSED) pauseEvent_.Wait();
  return !StopAsked();
}

template <typename I>
bool CrawlerImpl<I>::StopAsked() const {
  const CrawlerStatus status = status_.load();
  return status == CRAWLER_STOPPED || status == CRAWLER_STOPPING;
}

template <typename I>
void CrawlerImpl<I>::EndCrawl() {
  std::lock_guard guard(statusLock_);
  EndCrawlLocked();
}

// Must not be called on the crawl thread: it would wait for its own count to drop. The wait
// releases statusLock_, which the ending thread needs to report itself.
template <typename I>
void CrawlerImpl<I>::EndCrawlAndWait() {
  std::unique_lock guard(statusLock_);
  EndCrawlLocked();
  crawlThreadEnded_.wait(guard, [this] { return crawlThreads_ == 0; });
}

// Only waits and does not ask the crawl to stop, so an earlier EndCrawl is what makes it likely to
// succeed. False when a thread is still there at the deadline.
template <typename I>
bool CrawlerImpl<I>::WaitForCrawlThreads(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(statusLock_);
  return crawlThreadEnded_.wait_until(guard, deadline, [this] { return crawlThreads_ == 0; });
}

// REQUIRES: statusLock_ is held. collectionGone_ is never cleared here or by Start, so no crawl
// starts afterwards. A paused crawl passes through both tests: it is woken and set to RUNNING,
// then to STOPPING, or its thread would stay blocked and EndCrawlAndWait would not return.
template <typename I>
void CrawlerImpl<I>::EndCrawlLocked() {
  collectionGone_ = true;
  if (status_.load() == CRAWLER_PAUSED) {
    pauseEvent_.Set();
    status_.store(CRAWLER_RUNNING);
  }
  if (status_.load() == CRAWLER_RUNNING) status_.store(CRAWLER_STOPPING);
}

// The status changes last: IndexAfterCrawl asks StopAsked, which would be true for STOPPED and so
// rule out the optimize. False means that the documents or the crawl time could not be written;
// the crawl counts as stopped either way.
template <typename I>
bool CrawlerImpl<I>::FinishCrawl(std::optional<int32_t> completeStart) {
  const bool ended = IndexAfterCrawl(completeStart);
  EndCrawlStatus();
  return ended;
}

// A crawl that was asked to stop only flushes, even with optimizing switched on, so that stopping
// stays short. The crawl time is recorded after the documents are written; the other way round, a
// failed write would leave a time that claims documents the index lacks. An empty `completeStart`
// leaves the old time in place.
template <typename I>
bool CrawlerImpl<I>::IndexAfterCrawl(std::optional<int32_t> completeStart) {
  try {
    if (!StopAsked() && GetOptimizeAfterCrawl()) {
      collection_->Optimize(false);
    } else {
      collection_->Flush(false);
    }
  } catch (...) {
    ReportCrawlFailure(u"write the documents it added to the index", DescribeCurrentException());
    return false;
  }
  if (!completeStart) return true;
  try {
    RecordCompleteCrawl(*completeStart);
  } catch (...) {
    ReportCrawlFailure(u"save its last crawl time", DescribeCurrentException());
    return false;
  }
  return true;
}

template <typename I>
void CrawlerImpl<I>::EndCrawlStatus() {
  std::lock_guard guard(statusLock_);
  status_.store(CRAWLER_STOPPED);
}

template <typename I>
void CrawlerImpl<I>::EndEmptyCrawl() {
  std::lock_guard guard(statusLock_);
  status_.store(CRAWLER_STOPPED);
}

// REQUIRES: called from a catch block, since the cause is taken from the exception being handled.
// A status other than the three tested, such as CRAWLER_SHUTTING_DOWN, is not overwritten.
template <typename I>
void CrawlerImpl<I>::EndFailedCrawl(const char* reason) {
  const WString why = DescribeCurrentException();
  {
    std::lock_guard guard(statusLock_);
    const CrawlerStatus status = status_.load();
    if (status == CRAWLER_RUNNING || status == CRAWLER_PAUSED || status == CRAWLER_STOPPING) {
      status_.store(CRAWLER_STOPPED);
    }
  }
  OutputToLog(1, "The crawl of %ls %s: %ls", GetName(), reason, why);
}

// `what` completes the words "could not", as in "save its last crawl time". The line goes to the
// general log and to the thread's own, so it is found from either side.
template <typename I>
void CrawlerImpl<I>::ReportCrawlFailure(const WString& what, const WString& cause) {
  constexpr std::string_view kLine = "In Collection %ls crawler %ls could not %ls: %ls";
  const WString collection = collection_->GetName();
  const WString name = GetName();
  OutputToGeneralLog(kLine, collection, name, what, cause);
  OutputToLog(1, kLine, collection, name, what, cause);
}

template <typename I>
void CrawlerImpl<I>::ReportUnreachableRoot(const WString& root, const WString& cause) {
  ReportCrawlFailure(u"reach its root " + root, cause);
}

template <typename I>
void CrawlerImpl<I>::ReportUnknownEncoding() {
  const int32_t encoding = GetDefaultCharacterEncoding();
  // SetDefaultCharacterEncoding refuses such a number, but Load and InitializeCrawler take theirs
  // as it comes, so each crawl looks once before it begins.
  if (CharsetName(encoding) != nullptr) return;
  // Every file the crawl parses fails for it: say why once.
  constexpr std::string_view kLine =
      "In Collection %ls crawler %ls: encoding %d is not one of the encodings; see Server.getAvailableEncodings() "
      "for their numbers (UTF-8 is %d)";
  const WString collection = collection_->GetName();
  const WString name = GetName();
  OutputToGeneralLog(kLine, collection, name, encoding, kCharsetUtf8);
  OutputToLog(1, kLine, collection, name, encoding, kCharsetUtf8);
}

template <typename I>
void CrawlerImpl<I>::Run(void* argument) {
  // Adopts the reference Start took for this thread; dropped last.
  Ref<ICrawler> self(this);
  this->DropReference();
  // Declared before the log sink and the collection's Use, and therefore destroyed after both:
  // whoever waits for the count to reach 0 wakes only once this thread has released the
  // collection. It is destroyed before `self`, so the crawler it touches is still there.
  struct ThreadEnd {
    CrawlerImpl* crawler;
    ~ThreadEnd() {
      std::lock_guard guard(crawler->statusLock_);
      --crawler->crawlThreads_;
      LeaveRunningCrawls(crawler);
      crawler->crawlThreadEnded_.notify_all();
    }
  } threadEnd{this};

  LogSinkScope sink(collection_->GetLogSink());
  try {
    // Use is built only after this succeeds, so a failed Acquire is not followed by a Release.
    collection_->Acquire();
  } catch (...) {
    EndFailedCrawl("could not start");
    return;
  }
  struct Use {
    CrawlerCollectionInterface* collection;
    ~Use() { collection->Release(); }
  } use{collection_};
  try {
    // Read at the start of each crawl, so an edited filter file takes effect with the next one and
    // the rules are not reloaded here halfway through.
    ReloadFilters();
    ReportUnknownEncoding();
    Crawl(argument != nullptr);
  } catch (...) {
    EndFailedCrawl("ended by an error");
  }
}

template <typename I>
void CrawlerImpl<I>::RemoveCrawledArticles() {
  RequireNotDeleted();
  // Held to the end, so no crawl can start while the documents, the state and the crawl time are
  // being cleared.
  std::unique_lock status(statusLock_);
  WaitForFinishingCrawl(status);
  if (status_.load() != CRAWLER_STOPPED) return;
  // First, so that a refusal (a read-only collection) leaves the crawler as
  // it was.
  collection_->RemoveDocumentsByAttribute(u"__crawler", GetName());
  {
    MutexGuard guard(lock_);
    documentsRemoved_ = true;
    lastCrawlTime_ = 0;
  }
  RemoveCrawlState();
  SaveCrawler();
}

// The default for a crawler type with no state of its own to clear. RemoveCrawledArticles calls it
// with statusLock_ held, so an override must not call methods that take that lock, such as Stop or
// Start.
template <typename I>
void CrawlerImpl<I>::RemoveCrawlState() {}

// The statistics file.

template <typename I>
void CrawlerImpl<I>::SaveCrawlStatistics() {
  try {
    // The crawl ends with the server: its statistics say when, as those of
    // a crawl that ran to its end do.
    SetCrawlEndTime(CrawlTimeNow());
    WriteStatistics();
  } catch (...) {
    OutputToGeneralLog("In Collection %ls the statistics of crawler %ls could not be written: %ls",
                       collection_->GetName(), GetName(), DescribeCurrentException());
  }
}

template <typename I>
void CrawlerImpl<I>::WriteStatisticsFile(const int32_t* statistics, size_t count) {
  Ref<Directory> folder = collection_->GetDirectory();
  const WString name = GetName() + u".stats";
  // Two writers of one crawler would share the same temporary file, so they take turns. A lock of
  // its own keeps lock_ free during the write.
  std::lock_guard guard(statisticsFileLock_);
  ReplaceCrawlerFile(*folder, name, [&](OutputStream& out) {
    for (size_t i = 0; i < count; ++i) out.WriteVInt(ToVInt(statistics[i]));
  });
}

// The ".crawler" file.

template <typename I>
void CrawlerImpl<I>::RequireNotDeleted() {
  if (deleted_.load()) throw ServerRuntimeError(kErrorNoSuchCrawler, GetName());
}

template <typename I>
void CrawlerImpl<I>::MarkDeleted() {
  // The crawl has to end before deleted_ is set: its last step may record the crawl time, and
  // SaveCrawler raises for a deleted crawler.
  EndCrawlAndWait();
  deleted_.store(true);
  MutexGuard guard(lock_);
  DropScheduleJobs();
}

template <typename I>
void CrawlerImpl<I>::SaveCrawler() {
  RequireNotDeleted();
  MutexGuard guard(lock_);
  // lock_ is held throughout, so the file shows one consistent state and two saves cannot mix in
  // the same temporary file.
  ReplaceCrawlerFile(*collection_->GetDirectory(), CrawlerFileName(name_), [this](OutputStream& out) { Save(out); });
}

// The order of the fields is the file format and must match Load. Load begins at the version, so
// the crawler type in front has to be consumed before it is called. Schedule ids are not stored;
// each load makes new jobs with new ids.
template <typename I>
void CrawlerImpl<I>::Save(OutputStream& out) {
  MutexGuard guard(lock_);
  out.WriteVInt(ToVInt(GetCrawlerType()));
  out.WriteVInt(kCrawlerFileVersion);
  out.WriteString(name_);
  out.WriteVInt(ToVInt(defaultLanguage_));
  WriteBool(out, optimizeAfterCrawl_);
  out.WriteVInt(ToVInt(lastCrawlTime_));
  WriteBool(out, documentsRemoved_);
  out.WriteVInt(static_cast<uint32_t>(schedules_.size()));
  for (const CrawlSchedule& schedule : schedules_) {
    out.WriteVInt(ToVInt(schedule.type));
    out.WriteVInt(ToVInt(schedule.param));
    out.WriteVInt(ToVInt(schedule.hour));
    out.WriteVInt(ToVInt(schedule.minute));
  }
  out.WriteVInt(ToVInt(defaultCharacterEncoding_));
  WriteBool(out, deleteOnMissingSource_);
}

// Reads each version's layout. A version 5 file, for example, has its name read by ReadWideString,
// gives the encoding and the missing-source flag, has its removed flag skipped, and leaves the
// crawl time open for RestoreLastCrawlTime.
template <typename I>
void CrawlerImpl<I>::Load(InputStream& in) {
  // Its schedules would get jobs again.
  RequireNotDeleted();
  const uint32_t version = in.ReadVInt();
  WString name;
  if (version >= 6) {
    in.ReadString(name);
  } else if (version >= 2) {
    ReadWideString(in, name, true);
  } else {
    std::string bytes(in.ReadVInt(), '\0');
    in.ReadBytes(bytes.data(), bytes.size());
    name = UTF8ToWide(bytes);
  }
  try {
    // The crawler's files are named after it, and some are emptied and
    // deleted: a stored name must not lead out of the collection folder.
    RequirePlainCrawlerName(name);
  } catch (const ServerRuntimeError& e) {
    OutputToGeneralLog("In Collection %ls a crawler file was not loaded: %ls", collection_->GetName(), e.message);
    throw;
  }
  // These go into locals first, so a read that raises here leaves the members untouched and
  // reaches the caller. Errors after the schedules begin are swallowed instead.
  const int32_t language = ReadInt32(in);
  const bool optimize = in.ReadVInt() != 0;
  const int32_t lastCrawlTime = ReadInt32(in);
  const bool removed = in.ReadVInt() != 0;
  const WString collectionName = collection_->GetName();
  {
    MutexGuard guard(lock_);
    name_ = name;
    defaultLanguage_ = language;
    optimizeAfterCrawl_ = optimize;
    lastCrawlTime_ = lastCrawlTime;
    lastCrawlTimeKnown_ = version > 7;
    // Older files hold a value in this place too; it was read above to keep the stream in step but
    // is not used.
    if (version > 6) documentsRemoved_ = removed;
    try {
      // A second load would otherwise leave the earlier jobs in the scheduler beside the new ones.
      DropScheduleJobs();
      const uint32_t count = in.ReadVInt();
      for (uint32_t i = 0; i < count; ++i) {
        CrawlSchedule schedule;
        schedule.type = ReadInt32(in);
        schedule.param = ReadInt32(in);
        schedule.hour = ReadInt32(in);
        schedule.minute = ReadInt32(in);
        schedule.scheduleId = RestoreCrawlScheduleJob(Scheduler::Instance(), schedule, collectionName, name_);
        // Added one by one, so the schedules read before an error keep both their entry and their
        // job.
        schedules_.push_back(schedule);
      }
      if (version > 3) defaultCharacterEncoding_ = ReadInt32(in);
      if (version > 4) deleteOnMissingSource_ = in.ReadVInt() != 0;
      ReloadFilters();
    } catch (...) {
      // What was read stays; the rest keeps its previous value.
    }
  }
  // Taken only after lock_ is released, which keeps the order of the two locks.
  std::lock_guard status(statusLock_);
  status_.store(CRAWLER_STOPPED);
}

// The filter file.

template <typename I>
void CrawlerImpl<I>::ReloadFilters() {
  Ref<Directory> folder = collection_->GetDirectory();
  MutexGuard guard(lock_);
  const WString file = FilterFileName(name_);
  std::string content;
  try {
    if (!folder->FileExists(file)) return;
    const time_t modified = folder->FileModified(file);
    // Only a newer file is read. After a read or write noted at 1000, a file stamped 1000 is
    // skipped and one stamped 1005 is read. A file that does not exist leaves the rules in memory
    // alone.
    if (modified <= filterFileTime_) return;
    filterFileTime_ = modified;
    // ReadFilterRules appends, so without this each reload would add the rules once more.
    filterRules_.clear();
    Ref<InputStream> in = folder->OpenInput(file);
    content.resize(folder->FileLength(file));
    in->ReadBytes(content.data(), content.size());
  } catch (const ServerRuntimeError& e) {
    // Gone since it was seen: no rules.
    if (e.code == kErrorFileNotFound) return;
    throw;
  }
  // The callback runs inside this call with lock_ held, so an override of ReadExtraConfig may
  // change members that lock_ guards.
  ParseFilterFile(content, ToUtf8String(file), [this](const xercesc::DOMDocument& document) {
    ReadFilterRules(document, filterRules_);
    ReadExtraConfig(document);
  });
}

template <typename I>
void CrawlerImpl<I>::WriteFilters() {
  RequireNotDeleted();
  Ref<Directory> folder = collection_->GetDirectory();
  MutexGuard guard(lock_);
  // The type's own section follows the filters and is written again each time, because the whole
  // file is replaced; an override that left something out would lose it.
  ReplaceCrawlerFile(*folder, FilterFileName(name_), [this](OutputStream& out) {
    const std::string rules = FormatFilterRules(filterRules_);
    out.WriteBytes(rules.data(), rules.size());
    WriteExtraConfig(out);
  });
  // Taken after the file is in place, so that ReloadFilters does not mistake this write for an
  // outside edit.
  filterFileTime_ = time(nullptr);
}

template <typename I>
void CrawlerImpl<I>::ReadExtraConfig(const xercesc::DOMDocument&) {}

template <typename I>
void CrawlerImpl<I>::WriteExtraConfig(OutputStream&) {}

template <typename I>
std::vector<std::string> CrawlerImpl<I>::GetURLFilters() {
  MutexGuard guard(lock_);
  return filterRules_;
}

template <typename I>
void CrawlerImpl<I>::SetURLFilters(const std::vector<std::string>& rules) {
  // Checks the whole list before anything changes, so one bad rule leaves both the list and the
  // file as they were.
  RequireLoadableFilterRules(rules);
  ReplaceFilterRules(rules);
}

// Skips the check that SetURLFilters makes, so the caller answers for the rules. The list is set
// first because WriteFilters formats it from the member.
template <typename I>
void CrawlerImpl<I>::ReplaceFilterRules(const std::vector<std::string>& rules) {
  RequireNotDeleted();
  MutexGuard guard(lock_);
  filterRules_ = rules;
  WriteFilters();
}

// Schedules.

template <typename I>
void CrawlerImpl<I>::DropScheduleJobs() {
  // REQUIRES: lock_ is held. The file is not touched: callers that mean the removal to last save
  // afterwards, while the destructor and MarkDeleted leave it alone.
  for (const CrawlSchedule& schedule : schedules_) {
    if (schedule.scheduleId != kNoScheduleJob) Scheduler::Instance().RemoveJob(schedule.scheduleId);
  }
  schedules_.clear();
}

template <typename I>
void CrawlerImpl<I>::GetScheduledTimes(std::vector<CrawlSchedule>& schedules) {
  MutexGuard guard(lock_);
  schedules = schedules_;
}

template <typename I>
int32_t CrawlerImpl<I>::AddCrawlSchedule(int32_t type, int32_t param, int32_t hour, int32_t minute) {
  RequireNotDeleted();
  CrawlSchedule schedule{type, param, hour, minute, 0};
  const WString collectionName = collection_->GetName();
  MutexGuard guard(lock_);
  // The job comes first because its id goes into the entry; if it cannot be made and raises, the
  // list and the file stay unchanged.
  schedule.scheduleId = AddCrawlScheduleJob(Scheduler::Instance(), schedule, collectionName, name_);
  schedules_.push_back(schedule);
  SaveCrawler();
  return schedule.scheduleId;
}

template <typename I>
bool CrawlerImpl<I>::RemoveCrawlSchedule(int32_t scheduleId) {
  RequireNotDeleted();
  MutexGuard guard(lock_);
  // Takes the first match. Schedules without a job share the id kNoScheduleJob, so that id removes
  // just one of them and leaves the scheduler alone.
  const auto found = std::find_if(schedules_.begin(), schedules_.end(),
                                  [scheduleId](const CrawlSchedule& s) { return s.scheduleId == scheduleId; });
  if (found == schedules_.end()) return false;
  if (scheduleId != kNoScheduleJob) Scheduler::Instance().RemoveJob(scheduleId);
  schedules_.erase(found);
  SaveCrawler();
  return true;
}

template <typename I>
void CrawlerImpl<I>::RemoveAllSchedules() {
  RequireNotDeleted();
  MutexGuard guard(lock_);
  DropScheduleJobs();
  SaveCrawler();
}

// Jobs are made with the names of their collection and crawler, so after a rename each has to be
// given the new one. Nothing is saved, as the crawler file does not hold the collection's name.
template <typename I>
void CrawlerImpl<I>::CollectionRenamed() {
  const WString collectionName = collection_->GetName();
  MutexGuard guard(lock_);
  for (const CrawlSchedule& schedule : schedules_) {
    if (schedule.scheduleId != kNoScheduleJob)
      RenameCrawlScheduleJob(Scheduler::Instance(), schedule.scheduleId, collectionName, name_);
  }
}

template <typename I>
int32_t CrawlerImpl<I>::GetNextScheduledTime() {
  MutexGuard guard(lock_);
  // The largest value stands for "none found": next runs of 0, 500 and 300 give 300, while no
  // schedules, or only zeros, give 0.
  int32_t earliest = std::numeric_limits<int32_t>::max();
  for (const CrawlSchedule& schedule : schedules_) {
    // A schedule without a job (one that cannot run) has no next run.
    const int32_t next = Scheduler::Instance().GetNextRunTime(schedule.scheduleId);
    if (next != 0) earliest = std::min(earliest, next);
  }
  return earliest == std::numeric_limits<int32_t>::max() ? 0 : earliest;
}

// The member definitions live here rather than in the header, so each interface a crawler is built
// on needs its line, or linking fails.
template class CrawlerImpl<ICrawler>;
template class CrawlerImpl<IWebCrawler>;
template class CrawlerImpl<IDirCrawler>;
template class CrawlerImpl<IDatabaseCrawler>;
template class CrawlerImpl<IJavaCrawler>;

}  // namespace Toveld
