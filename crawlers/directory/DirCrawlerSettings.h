// DirCrawlerSettings: the settings of a new directory crawler: the shared
// crawler settings, the folder its crawls start from and whether they
// descend into sub-folders.
#pragma once

#include <utility>

#include "crawlers/interfaces/CrawlerSettings.h"
#include "runtime/Text.h"

namespace Toveld {

struct DirCrawlerSettings : CrawlerSettings {
  explicit DirCrawlerSettings(WString name) : CrawlerSettings(std::move(name)) {}

  // An absolute path, or empty: not set yet.
  WString rootDirectory;
  bool recursive = true;
};

}  // namespace Toveld
