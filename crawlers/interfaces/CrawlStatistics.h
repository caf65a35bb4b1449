// CrawlStatistics: where each crawler type keeps each of its statistics.
//
// A crawler keeps a fixed array of 32-bit values, reset when a crawl
// starts, written to its ".stats" file and copied out by GetCrawlStats.
// Entries 0 and 1 are the start and end of the last crawl in seconds since
// 1970; the others are counters. The types keep different counters in
// different places: a layout gives the array's size and the index of each
// statistic in it, kNoEntry for one the type does not keep. Whoever turns
// an array into named values (the Java front's CrawlerStats) reads it
// through the type's layout.
#pragma once

#include <cstdint>

namespace Toveld {

struct CrawlStatisticsLayout {
  static constexpr int8_t kNoEntry = -1;

  int32_t count;
  int8_t startTime;
  int8_t endTime;
  int8_t newDocuments;
  int8_t unchangedDocuments;
  int8_t changedDocuments;
  int8_t deletedDocuments;
  int8_t processedFiles;
  int8_t seenFiles;
  int8_t duplicateDocuments;
  int8_t rejectedUrls;
  int8_t errors;
  int8_t warnings;
  int8_t directories;
  int8_t parsingErrors;
};

namespace crawl_statistics_detail {
constexpr int8_t kNone = CrawlStatisticsLayout::kNoEntry;
}  // namespace crawl_statistics_detail

// The counters 2 to 7 are moved by the Java class itself; the errors (a
// crawl that ended by an exception, or whose documents the index could not
// write) by the crawler.
inline constexpr CrawlStatisticsLayout kJavaCrawlStatistics{
    9, 0, 1, 2, 3, 4, 5, 6, 7, crawl_statistics_detail::kNone, crawl_statistics_detail::kNone, 8,
    crawl_statistics_detail::kNone, crawl_statistics_detail::kNone, crawl_statistics_detail::kNone};

inline constexpr CrawlStatisticsLayout kDatabaseCrawlStatistics{
    8, 0, 1, 3, 4, 5, crawl_statistics_detail::kNone, 2, crawl_statistics_detail::kNone, 6,
    crawl_statistics_detail::kNone, 7, crawl_statistics_detail::kNone, crawl_statistics_detail::kNone,
    crawl_statistics_detail::kNone};

inline constexpr CrawlStatisticsLayout kWebCrawlStatistics{
    12, 0, 1, 2, 3, 4, 9, 8, 7, 10, 11, 5, 6, crawl_statistics_detail::kNone, crawl_statistics_detail::kNone};

inline constexpr CrawlStatisticsLayout kDirectoryCrawlStatistics{
    12, 0, 1, 2, 3, 4, 5, 6, 7, 8, crawl_statistics_detail::kNone, 10, crawl_statistics_detail::kNone, 11, 9};

// The largest array any type keeps.
inline constexpr int32_t kMaxCrawlStatistics = 12;

}  // namespace Toveld
