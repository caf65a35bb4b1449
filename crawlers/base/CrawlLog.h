// CrawlLog: the lines every crawl writes at level 1 to the thread's log (a
// crawl's, the collection's log): its start and its end, with the
// crawler's name and, at the end, the counts of its statistics, so that a
// collection's log at level 1 tells what each crawl did.
//
//   Crawl started Thu Dec 17 20:05:00 2026 (docs)
//   Crawl Ended Thu Dec 17 20:05:03 2026 (docs): new 3, unchanged 0, ...
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>
#include <string>

#include "crawlers/interfaces/CrawlStatistics.h"
#include "runtime/Text.h"

namespace Toveld {

// "new 3, unchanged 0, ...": every counter `statistics` keeps by `layout`
// (the times left out), in the order of the layout's fields.
std::string CrawlCountsText(const int32_t* statistics, const CrawlStatisticsLayout& layout);

void LogCrawlStarted(const WString& crawler, int32_t startTime);
// The end time is `statistics`' entry for it.
void LogCrawlEnded(const WString& crawler, const int32_t* statistics, const CrawlStatisticsLayout& layout);
// In a handler: "Crawl aborted due to an exception: " and what the
// exception being handled says.
void LogCrawlAborted();

}  // namespace Toveld
