/*
 * Formats the log lines for the start, end and failure of a crawl. The counters are found through
 * a layout that gives the index of each one in the statistics array, so crawlers with different
 * arrays share this code.
 */
#include "crawlers/base/CrawlLog.h"

#include "crawlers/base/CrawlTime.h"
#include "runtime/DroppedException.h"
#include "runtime/Log.h"

namespace Toveld {

std::string CrawlCountsText(const int32_t* statistics, const CrawlStatisticsLayout& layout) {
  const struct {
    const char* name;
    int8_t entry;
  } counters[] = {
      {"new", layout.newDocuments},          {"unchanged", layout.unchangedDocuments},
      {"changed", layout.changedDocuments},  {"deleted", layout.deletedDocuments},
      {"processed", layout.processedFiles},  {"seen", layout.seenFiles},
      {"duplicates", layout.duplicateDocuments}, {"rejected", layout.rejectedUrls},
      {"errors", layout.errors},             {"warnings", layout.warnings},
      {"folders", layout.directories},       {"parsing errors", layout.parsingErrors},
  };
  std::string text;
  for (const auto& counter : counters) {
    // A counter the crawler doesn't keep is left out rather than shown as 0. With only new at
    // index 2 and errors at index 5, holding 3 and 0, the text is "new 3, errors 0".
    if (counter.entry == CrawlStatisticsLayout::kNoEntry) continue;
    if (!text.empty()) text += ", ";
    text += counter.name;
    text += ' ';
    text += std::to_string(statistics[counter.entry]);
  }
  return text;
}

void LogCrawlStarted(const WString& crawler, int32_t startTime) {
  OutputToLog(1, "Crawl started %s (%ls)", CrawlTimeText(startTime), crawler);
}

// The layout's end time is used as an index without a check, so it must name a real entry.
void LogCrawlEnded(const WString& crawler, const int32_t* statistics, const CrawlStatisticsLayout& layout) {
  OutputToLog(1, "Crawl Ended %s (%ls): %s", CrawlTimeText(statistics[layout.endTime]), crawler,
              CrawlCountsText(statistics, layout));
}

void LogCrawlAborted() { OutputToLog(1, "Crawl aborted due to an exception: %ls", DescribeCurrentException()); }


}  // namespace Toveld
