// CrawlerStatus: where a crawler stands in its status machine, as
// ICrawler::GetStatus reports it. The numbers are those the clients see.
#pragma once

#include <cstdint>

namespace Toveld {

enum CrawlerStatus : int32_t {
  // No crawl runs: a new or loaded crawler, a finished crawl.
  CRAWLER_STOPPED = 0,
  // A crawl thread runs.
  CRAWLER_RUNNING = 1,
  // A crawl thread exists and blocks at its next continuation test.
  CRAWLER_PAUSED = 2,
  // A stop was asked; the crawl thread ends at its next continuation test.
  CRAWLER_STOPPING = 3,
  // The crawler object is being destroyed.
  CRAWLER_SHUTTING_DOWN = 4,
};

}  // namespace Toveld
