// DatabaseCrawlerSettings: the settings of a new database crawler: the
// shared crawler settings, then how it reaches its database and what it
// reads there. The root directory is set apart (SetRootDirectory).
#pragma once

#include <cstdint>
#include <utility>

#include "crawlers/interfaces/CrawlerSettings.h"
#include "runtime/Text.h"

namespace Toveld {

struct DatabaseCrawlerSettings : CrawlerSettings {
  explicit DatabaseCrawlerSettings(WString name) : CrawlerSettings(std::move(name)) {}

  WString userName;
  WString password;
  // The ODBC connection string, e.g. "Driver=...;Database=...".
  WString connectionString;
  // The statement; its first "[[LCT]]" stands for the last crawl time.
  WString sql;
  // Remove every document of the crawler before each crawl.
  bool DeleteBeforeCrawl = false;
  // 0: a "__body" value is plain text; other values: a long Unicode text
  // body is parsed as HTML.
  int32_t BodyType = 0;
};

}  // namespace Toveld
