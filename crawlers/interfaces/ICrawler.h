// ICrawler: one crawler of a collection, as the collection, the fronts and
// the scheduler reach it. Each crawler type implements it through one typed
// extension (IDirCrawler, ...); the operations keep this order.
//
// Ownership: counted with an interlocked count; the collection's crawler
// table, the fronts' crawler objects and a starting scheduler job hold it
// through Ref<ICrawler>. Thread-safety: any thread may call any operation;
// the status operations are atomic with respect to one another. Getters of
// strings and lists return copies.
//
// Setters save the crawler's ".crawler" file when the value changes and do
// nothing when it does not. Status operations never fail: one called in a
// state where it does not act does nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "crawlers/interfaces/CrawlSchedule.h"
#include "crawlers/interfaces/CrawlerSettings.h"
#include "crawlers/interfaces/CrawlerStatus.h"
#include "runtime/InputStream.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class AttributeAndFieldManager;

class ICrawler : public Referable<AtomicCounter> {
 public:
  // Restores the crawler from the rest of its ".crawler" file (`stream`
  // stands after the type id), then declares its attributes anew.
  virtual void InitializeFromStream(Ref<InputStream> stream) = 0;
  // Takes the shared settings of a new crawler, then declares its
  // attributes. Raises 43 ("InitializeCrawler") for a null record.
  virtual void InitializeCrawler(const CrawlerSettings* settings) = 0;
  ~ICrawler() override = default;

  virtual CrawlerStatus GetStatus() = 0;
  virtual WString GetName() = 0;
  // Seconds since 1970; 0 when it never crawled, or after
  // RemoveCrawledArticles.
  virtual int32_t GetLastCrawlTime() = 0;
  // 0 web, 1 directory, 2 database, 100 to 199 a Java type.
  virtual int32_t GetType() = 0;
  virtual int32_t GetDefaultLanguage() = 0;
  virtual bool GetOptimizeAfterCrawl() = 0;
  virtual int32_t GetDefaultCharacterEncoding() = 0;
  virtual bool GetDeleteOnMissingSource() = 0;
  virtual void SetDeleteOnMissingSource(bool value) = 0;
  virtual void SetOptimizeAfterCrawl(bool value) = 0;
  virtual void SetDefaultLanguage(int32_t language) = 0;
  virtual void SetDefaultCharacterEncoding(int32_t encoding) = 0;

  // The status machine: Stop acts when running, Pause when running, Resume
  // when paused, Start when stopped (a crawl thread starts, told whether to
  // recrawl only what changed).
  virtual void Stop() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Start(bool smartRecrawl) = 0;
  // Only when stopped: removes from the collection every document whose
  // "__crawler" is this crawler's name.
  virtual void RemoveCrawledArticles() = 0;
  // Reads the filter file (the name and ".conf") again when it changed.
  virtual void ReloadFilters() = 0;
  virtual std::vector<std::string> GetURLFilters() = 0;
  // Replaces the filter rules and writes the filter file.
  virtual void SetURLFilters(const std::vector<std::string>& rules) = 0;

  // Replaces `schedules` by the crawler's schedules, in the order added.
  virtual void GetScheduledTimes(std::vector<CrawlSchedule>& schedules) = 0;
  // Registers a scheduler job, keeps the schedule and saves; its id.
  virtual int32_t AddCrawlSchedule(int32_t type, int32_t param, int32_t hour, int32_t minute) = 0;
  // False, saving nothing, when no schedule has the id.
  virtual bool RemoveCrawlSchedule(int32_t scheduleId) = 0;
  virtual void RemoveAllSchedules() = 0;
  // The earliest next run over the schedules (seconds since 1970); 0
  // without schedules.
  virtual int32_t GetNextScheduledTime() = 0;

  // Declares in `attributes` the attributes this crawler type sets on its
  // documents, with the crawler's name as owner.
  virtual void DeclareAttributes(AttributeAndFieldManager* attributes) = 0;

  // From now on Start does nothing; a running crawl stops at its next
  // continuation test (a paused one is resumed first, so that it sees the
  // stop). Does not wait for the crawl. A crawler without a crawl thread of
  // its own has nothing to do.
  virtual void EndCrawl() {}
  // EndCrawl, then waits until no crawl thread of this crawler uses its
  // collection any more. The collection calls it before it tears itself
  // down.
  virtual void EndCrawlAndWait() {}
  // Waits until no crawl thread of this crawler uses its collection any
  // more, at most until `deadline`; true when none does. After EndCrawl, a
  // bounded EndCrawlAndWait.
  virtual bool WaitForCrawlThreads(std::chrono::steady_clock::time_point /*deadline*/) { return true; }
  // Writes the crawler's statistics file with the statistics as they
  // stand, whatever a crawl is doing, the crawl's end time now: the
  // server's stop does it for a crawl it cannot wait for any longer, which
  // ends with the server. Raises nothing (a failure goes to the general
  // log). A crawler without a statistics file has nothing to do.
  virtual void SaveCrawlStatistics() {}
  // The collection is listed under a new name (GetName of the collection
  // says it): the jobs of the schedules start the crawler under it. A
  // crawler without schedules of its own has nothing to do.
  virtual void CollectionRenamed() {}
  // The collection deletes the crawler: its crawl ends (EndCrawlAndWait),
  // its schedules' jobs go, and from now on every operation that would
  // crawl or write one of its files raises 7 (its name), so that whoever
  // still holds it changes nothing. A crawler without a crawl thread or
  // files of its own has nothing to do.
  virtual void MarkDeleted() {}
  virtual bool IsDeleted() { return false; }
};

// The longest a stop waits for crawls to end: the server's stop sequence
// for every crawl, a collection's deletion for those of its crawlers.
inline constexpr std::chrono::seconds kCrawlStopLimit{30};

}  // namespace Toveld
