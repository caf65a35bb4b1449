// CrawlTime: the crawlers' clock and its log text. Crawl times are whole
// seconds since 1970, as the statistics files and the last crawl time keep
// them.
#pragma once

#include <cstdint>
#include <string>

namespace Toveld {

// The current time in seconds since 1970.
int32_t CrawlTimeNow();

// The C library's text of `seconds` in local time ("Thu Dec 17 20:05:00
// 2026"), without its line end; empty when the time cannot be written.
std::string CrawlTimeText(int32_t seconds);

}  // namespace Toveld
