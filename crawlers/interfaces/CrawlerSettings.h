// CrawlerSettings: the settings every crawler type shares, as a new crawler
// takes them (ICrawler::InitializeCrawler). Each crawler type extends the
// record with its own settings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

struct CrawlerSettings {
  explicit CrawlerSettings(WString name) : name(std::move(name)) {}

  // Unique within the crawler's collection.
  WString name;
  // The language number given to documents that name none.
  int32_t DefaultLanguage = 0;
  // After a crawl that was not stopped: optimize the collection (true) or
  // only flush it.
  bool OptimizeAfterCrawl = true;
  // The character-set number given to parsed files that name none.
  int32_t DefaultCharacterEncoding = 0;
  // Documents whose source has vanished are removed from the index.
  bool DeleteOnMissingSource = true;
  // Each "allow:", "disallow:", "noindex:" or "nofollow:" and a pattern.
  std::vector<std::string> filterRules;
};

}  // namespace Toveld
