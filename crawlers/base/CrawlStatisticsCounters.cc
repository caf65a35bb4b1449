/*
 * Keeps a fixed number of counters and stores them in the crawler's ".stats" file. The file holds
 * bare numbers in index order, with no count or version, so Load needs the same count and order as
 * the Save that wrote it.
 */
#include "crawlers/base/CrawlStatisticsCounters.h"

#include "crawlers/base/CrawlerFile.h"
#include "runtime/InputStream.h"

namespace Toveld {
namespace {

WString StatisticsFileName(const WString& crawlerName) { return crawlerName + u".stats"; }

}  // namespace

CrawlStatisticsCounters::CrawlStatisticsCounters(int32_t count) : count_(count) {}

void CrawlStatisticsCounters::Reset() {
  for (int32_t i = 0; i < count_; ++i) Set(i, 0);
}

void CrawlStatisticsCounters::CopyTo(int32_t* out) const {
  for (int32_t i = 0; i < count_; ++i) out[i] = Get(i);
}

void CrawlStatisticsCounters::Save(Directory& folder, const WString& crawlerName) const {
  ReplaceCrawlerFile(folder, StatisticsFileName(crawlerName), [this](OutputStream& out) {
    for (int32_t i = 0; i < count_; ++i) out.WriteVInt(static_cast<uint32_t>(Get(i)));
  });
}

bool CrawlStatisticsCounters::Load(Directory& folder, const WString& crawlerName) {
  const WString name = StatisticsFileName(crawlerName);
  // A missing file leaves the counters unchanged and is reported as false, not as an error.
  if (!folder.FileExists(name)) return false;
  Ref<InputStream> in = folder.OpenInput(name, 1024);
  // Reverses the cast in Save, so negative values survive the round trip.
  for (int32_t i = 0; i < count_; ++i) Set(i, static_cast<int32_t>(in->ReadVInt()));
  return true;
}

}  // namespace Toveld
