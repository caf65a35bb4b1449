// CrawlStatisticsCounters: a crawler's statistics array (CrawlStatistics.h
// gives each type's layout) and its ".stats" file, the crawler's name and
// ".stats" in the collection folder: the values as VInts in index order,
// as many as the type keeps, and nothing else.
//
// Thread-safety: each value is atomic on its own (relaxed): the crawl
// thread counts while any thread copies the values out; a copy may mix
// values from before and after a concurrent change, never a torn value.
// Saving and loading are the caller's to keep apart.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "crawlers/interfaces/CrawlStatistics.h"
#include "runtime/Directory.h"
#include "runtime/Text.h"

namespace Toveld {

class CrawlStatisticsCounters {
 public:
  // REQUIRES: 0 < count <= kMaxCrawlStatistics.
  explicit CrawlStatisticsCounters(int32_t count);

  int32_t Count() const { return count_; }
  // REQUIRES: 0 <= index < Count() for every index below.
  int32_t Get(int32_t index) const { return values_[index].load(std::memory_order_relaxed); }
  void Set(int32_t index, int32_t value) { values_[index].store(value, std::memory_order_relaxed); }
  void Add(int32_t index, int32_t amount = 1) { values_[index].fetch_add(amount, std::memory_order_relaxed); }
  // Every value 0, as a crawl starts.
  void Reset();
  // Copies the Count() values to `out`, which has room for them.
  void CopyTo(int32_t* out) const;

  // Replaces the ".stats" file of crawler `crawlerName` (CrawlerFile.h:
  // a failure leaves the old file and raises).
  void Save(Directory& folder, const WString& crawlerName) const;
  // Reads the ".stats" file; false, changing nothing, when there is none.
  // A file cut short raises 15 and leaves the values read before the end.
  bool Load(Directory& folder, const WString& crawlerName);

 private:
  const int32_t count_;
  std::array<std::atomic<int32_t>, kMaxCrawlStatistics> values_{};
};

}  // namespace Toveld
