// CrawlerImpl<I>: what every local crawler has, for its typed interface I
// (ICrawler or one of its typed extensions): the name and shared settings,
// the status machine with its pause event, the crawl thread, the schedules
// with their Scheduler jobs, the filter rules with the filter file, and the
// common part of the ".crawler" file. A crawler type derives from it and
// supplies Crawl, GetCrawlerType and its own settings and file parts.
//
// Status machine (each transition one atomic step):
//   Start    STOPPED -> RUNNING, and a crawl thread starts
//   Pause    RUNNING -> PAUSED, the pause event reset
//   Resume   PAUSED  -> RUNNING, the pause event set first
//   Stop     RUNNING -> STOPPING (a paused crawl must be resumed first)
// in any other state they do nothing. The crawl ends in STOPPED: the type's
// Crawl calls FinishCrawl at its end; a crawl thread that could not start,
// or whose work ended by an exception, sets STOPPED itself (a level-1 line
// to the collection's log), so that a later Start works again.
//
// The crawl thread (Run) holds a counted reference to the crawler, makes
// the collection's log the thread's, takes one use of the collection,
// re-reads the filter file, crawls and gives the use back.
// EndCrawlAndWait lets the collection wait for it. Each crawl
// thread is counted in RunningCrawls from Start to its end, so that the
// server's stop sequence ends every crawl first; once it has, Start does
// nothing.
//
// ".crawler" (the name and ".crawler" in the collection folder), VInts and
// Strings of OutputStream, version 8:
//   type id, version 8, name, DefaultLanguage, OptimizeAfterCrawl (1/0),
//   last crawl time, documents removed (1/0), schedule count n,
//   n x (type, param, hour, minute), DefaultCharacterEncoding,
//   DeleteOnMissingSource (1/0); then the type's own part.
// Older versions are read too: before 6 the name is a legacy wide string
// (before 2 a byte count and UTF-8 bytes); before 7 the documents-removed
// value means nothing; before 4 there is no DefaultCharacterEncoding and
// before 5 no DeleteOnMissingSource; before 8 the last crawl time is not
// the crawler's own (RestoreLastCrawlTime). Versions above 8 read as 8.
// Every file (".crawler", ".conf") is replaced durably (CrawlerFile.h).
//
// Last crawl time: the start of the last crawl that ran to its end and
// whose documents the index wrote (the type tells it, IndexAfterCrawl); a
// stopped or failed crawl keeps the earlier one, so does one whose index
// could not write what it added (it ended by an error), and the ".crawler"
// file keeps it across a restart. It is 0 after RemoveCrawledArticles.
//
// Thread-safety: any thread may call any operation. The status lock guards
// the transitions and the count of crawl threads, and is held while
// RemoveCrawledArticles runs, so that no crawl starts meanwhile. The
// crawler lock (re-entrant) guards the settings, the rules, the filter
// file time and the schedules, and is held while the crawler's files are
// written. Lock order: status lock, crawler lock, the Scheduler's lock.
// The crawler's locks come before its collection's (CollectionImpl.h): it
// calls the collection holding them and waits for its crawl thread, which
// calls the collection too, so the collection calls no crawler while it
// holds its settings lock. Getters return copies.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/interfaces/CrawlerSettings.h"
#include "crawlers/interfaces/CrawlerStatus.h"
#include "crawlers/interfaces/ICrawler.h"
#include "crawlers/interfaces/IDatabaseCrawler.h"
#include "crawlers/interfaces/IDirCrawler.h"
#include "crawlers/interfaces/IJavaCrawler.h"
#include "crawlers/interfaces/IWebCrawler.h"
#include "platform/sync/Event.h"
#include "runtime/InputStream.h"
#include "runtime/Mutex.h"
#include "runtime/OutputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "runtime/Thread.h"

namespace Toveld {

// The version of the common part that Save writes.
inline constexpr uint32_t kCrawlerFileVersion = 8;

template <typename I>
class CrawlerImpl : public I, public Thread {
 public:
  // Sets SHUTTING_DOWN and removes the schedules' jobs; saves nothing. No
  // crawl thread runs then: each holds a reference.
  ~CrawlerImpl() override;

  void InitializeFromStream(Ref<InputStream> stream) override;
  // Also writes the filter file when `settings` brings rules.
  void InitializeCrawler(const CrawlerSettings* settings) override;

  CrawlerStatus GetStatus() override { return status_.load(); }
  WString GetName() override;
  int32_t GetLastCrawlTime() override;
  int32_t GetType() override { return GetCrawlerType(); }
  int32_t GetDefaultLanguage() override;
  bool GetOptimizeAfterCrawl() override;
  int32_t GetDefaultCharacterEncoding() override;
  bool GetDeleteOnMissingSource() override;
  void SetDeleteOnMissingSource(bool value) override;
  void SetOptimizeAfterCrawl(bool value) override;
  // 91 for a language the index has no processor for (0 to 7).
  void SetDefaultLanguage(int32_t language) override;
  // 91 for a number outside the parsers' charset table.
  void SetDefaultCharacterEncoding(int32_t encoding) override;

  void Stop() override;
  void Pause() override;
  void Resume() override;
  // Start and RemoveCrawledArticles act only when stopped; a crawl that
  // has reported stopped may still be writing its statistics and last
  // crawl time, so both first wait for its thread to end. Both raise what
  // the collection's RequireWritable raises (90 for a read-only one), Start
  // what its RequireCrawlable raises (also while the collection stops its
  // crawls to become read-only or disabled).
  void Start(bool smartRecrawl) override;
  // Only when stopped: removes the documents whose "__crawler" is the
  // name, then marks the documents removed, the last crawl time 0, drops
  // the type's crawl state and saves.
  void RemoveCrawledArticles() override;
  // Re-reads the filter file when its modification time is later than the
  // filter file time (a missing file keeps the rules held).
  void ReloadFilters() override;
  std::vector<std::string> GetURLFilters() override;
  // Raises 92, keeping the rules held, for a rule the filter file would
  // not carry back or a crawl could not use (RequireLoadableFilterRules).
  void SetURLFilters(const std::vector<std::string>& rules) override;

  void GetScheduledTimes(std::vector<CrawlSchedule>& schedules) override;
  // Raises 65 or 91 for a schedule that cannot run (nothing kept;
  // RequireRunnableCrawlSchedule).
  int32_t AddCrawlSchedule(int32_t type, int32_t param, int32_t hour, int32_t minute) override;
  bool RemoveCrawlSchedule(int32_t scheduleId) override;
  void RemoveAllSchedules() override;
  int32_t GetNextScheduledTime() override;

  // After either, Start does nothing: the collection or the server is
  // going.
  void EndCrawl() override;
  void EndCrawlAndWait() override;
  bool WaitForCrawlThreads(std::chrono::steady_clock::time_point deadline) override;
  void SaveCrawlStatistics() override;
  void CollectionRenamed() override;
  void MarkDeleted() override;
  bool IsDeleted() override { return deleted_.load(); }

  // The continuation test a crawl polls between units of work: blocks while
  // the crawler is paused; then false when it is stopped or stopping.
  bool ShouldContinue();
  // Whether the crawl is asked to stop (stopped or stopping; a pause does
  // not count). Never blocks, so any thread may ask.
  bool StopAsked() const;

 protected:
  explicit CrawlerImpl(CrawlerCollectionInterface* collection);

  // The crawl thread's body; `argument` is 0 or 1, the smartRecrawl flag.
  void Run(void* argument) override;
  // Writes the ".crawler" file (Save into a replacement). The stream's
  // errors pass to the caller; the old file then stays. 7 once deleted.
  virtual void SaveCrawler();
  // Raises 7 (the name) once the collection deleted the crawler.
  void RequireNotDeleted();
  // Replaces the filter rules, as they are, and writes the filter file.
  void ReplaceFilterRules(const std::vector<std::string>& rules);
  // Writes the common part; an override calls it first, then writes its
  // own part. Called with the crawler lock held.
  virtual void Save(OutputStream& out);
  // Reads the common part from after the type id; an override calls it
  // first, then reads its own part. Errors before the schedules pass to the
  // caller, a stored name that is not a plain file name among them (66,
  // told in the general log); from the schedules on they end the load
  // quietly, keeping what was read. Ends in STOPPED.
  virtual void Load(InputStream& in);
  // Writes the filter file (the rules, then WriteExtraConfig). Raises as
  // SaveCrawler does, leaving the old file.
  virtual void WriteFilters();
  // Read the type's own section of the filter file; write it after
  // "</Filters>" (lines ending in CR LF). The base reads and writes none.
  virtual void ReadExtraConfig(const xercesc::DOMDocument& document);
  virtual void WriteExtraConfig(OutputStream& out);
  // The crawl itself; it ends by calling FinishCrawl (or IndexAfterCrawl
  // and then EndCrawlStatus), with its start when it ran to its end.
  virtual void Crawl(bool smartRecrawl) = 0;
  // Drops the type's own crawl state when its documents are removed; the
  // base has none.
  virtual void RemoveCrawlState();
  // Writes the type's statistics file with the statistics as they stand
  // (WriteStatisticsFile); any thread. The base keeps none.
  virtual void WriteStatistics() {}
  // Sets the end of the last crawl in the type's statistics; any thread.
  virtual void SetCrawlEndTime(int32_t /*time*/) {}
  // Replaces the statistics file (the name and ".stats") by `count` values
  // as VInts, durably; two writers of it are kept apart. Raises what
  // writing raises.
  void WriteStatisticsFile(const int32_t* statistics, size_t count);
  // 0 web, 1 directory, 2 database, the registered id of a Java type.
  virtual int32_t GetCrawlerType() = 0;

  // Starts the crawl thread (Thread::Start); false when none could start.
  virtual bool StartCrawlThread(bool smartRecrawl);

  // The last step of every crawl: IndexAfterCrawl, then EndCrawlStatus;
  // false when the crawl ended by an error there (the type counts it).
  bool FinishCrawl(std::optional<int32_t> completeStart);
  // The index writes what the crawl added: unless the crawl was stopped,
  // it optimizes (OptimizeAfterCrawl) or flushes the collection; a stopped
  // crawl flushes, so that what it added is searched at once, as it is
  // after a restart. Then `completeStart`, given for a crawl that ran to its
  // end, becomes the last crawl time (RecordCompleteCrawl). False when the
  // index could not write the documents (a full disk) or the time could
  // not be saved: the crawl ended by an error, the earlier last crawl time
  // stays where it was not saved, and ReportCrawlFailure says why. The
  // documents stay waiting in the index for a later flush.
  bool IndexAfterCrawl(std::optional<int32_t> completeStart);
  // The crawl is over: STOPPED.
  void EndCrawlStatus();

  // A crawl that could not do `what` ("reach its root /data/") for
  // `cause`: "In Collection C crawler N could not <what>: <cause>" in the
  // general log and at level 1 in the collection's log. The type counts it
  // among its errors.
  void ReportCrawlFailure(const WString& what, const WString& cause);
  // ReportCrawlFailure of a root that cannot be reached.
  void ReportUnreachableRoot(const WString& root, const WString& cause);
  // At a crawl's start, when the default encoding is no number of the
  // parsers' charset table: one line in the general log and at level 1 in
  // the collection's log, naming the collection, the crawler, the number
  // and where the numbers are listed. The parses then fail as before, each
  // counted by its type.
  void ReportUnknownEncoding();

  // The crawl ran to its end (neither stopped nor failed) and its documents
  // are written: `start`, the time it began, becomes the last crawl time
  // and the ".crawler" file is saved. Call it before the crawl's status
  // ends, so that a caller who sees it stopped reads the new time. Raises
  // what saving raises.
  void RecordCompleteCrawl(int32_t start);
  // The start time of the type's statistics file, read when it is made
  // or loaded: the last crawl time the first time, unless the ".crawler"
  // file held one (version 8 on; before, the start of the last crawl,
  // stopped or not, stood for it). Later reads keep the crawler's own.
  void RestoreLastCrawlTime(int32_t start);
  // Sets the last crawl time as it stands, unsaved.
  void SetLastCrawlTime(int32_t time);
  // Ends a crawl that did no work: STOPPED, the collection untouched.
  void EndEmptyCrawl();

  // Whether RemoveCrawledArticles ran since the type last cleared it.
  bool GetDocumentsRemoved();
  void SetDocumentsRemoved(bool value);

  CrawlerCollectionInterface* const collection_;
  // The crawler lock; see the header.
  Mutex lock_;

 private:
  // Sets a setting and saves when it changed.
  template <typename T>
  void Change(T& field, const T& value);
  // Leaves a crawl that could not go on: STOPPED unless a new transition
  // already moved on, and a line to the collection's log.
  void EndFailedCrawl(const char* reason);
  // Removes every schedule's job and empties the list. REQUIRES: lock_.
  void DropScheduleJobs();

  // Guarded by lock_.
  WString name_;
  int32_t lastCrawlTime_ = 0;
  // Whether the last crawl time is the crawler's own: read from its
  // ".crawler" file or restored once.
  bool lastCrawlTimeKnown_ = false;
  int32_t defaultLanguage_ = 0;
  bool documentsRemoved_ = false;
  int32_t defaultCharacterEncoding_ = 0;
  bool deleteOnMissingSource_ = true;
  bool optimizeAfterCrawl_ = true;
  std::vector<CrawlSchedule> schedules_;
  std::vector<std::string> filterRules_;
  time_t filterFileTime_ = 0;

  std::atomic<CrawlerStatus> status_{CRAWLER_STOPPED};
  Event pauseEvent_{EventReset::Manual};
  // Guards the transitions, crawlThreads_ and collectionGone_.
  std::mutex statusLock_;
  std::condition_variable crawlThreadEnded_;
  int32_t crawlThreads_ = 0;
  // REQUIRES: `guard` holds statusLock_. Waits while the status is stopped
  // and a crawl thread is still finishing.
  void WaitForFinishingCrawl(std::unique_lock<std::mutex>& guard);
  // REQUIRES: statusLock_ held.
  void EndCrawlLocked();
  // Set by EndCrawl; no crawl starts after it.
  bool collectionGone_ = false;
  // Set by MarkDeleted.
  std::atomic<bool> deleted_{false};
  // Keeps writers of the statistics file apart.
  std::mutex statisticsFileLock_;
};

extern template class CrawlerImpl<ICrawler>;
extern template class CrawlerImpl<IWebCrawler>;
extern template class CrawlerImpl<IDirCrawler>;
extern template class CrawlerImpl<IDatabaseCrawler>;
extern template class CrawlerImpl<IJavaCrawler>;

}  // namespace Toveld
