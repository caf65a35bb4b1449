// JavaCrawlerSettings: the settings of a new Java crawler: the shared
// crawler settings, then its registered type and where its class is.
#pragma once

#include <cstdint>
#include <utility>

#include "crawlers/interfaces/CrawlerSettings.h"
#include "runtime/Text.h"

namespace Toveld {

struct JavaCrawlerSettings : CrawlerSettings {
  JavaCrawlerSettings(WString name, int32_t typeId, WString jar, WString className)
      : CrawlerSettings(std::move(name)), typeId(typeId), jar(std::move(jar)), className(std::move(className)) {}

  // The registered Java type (100 to 199).
  int32_t typeId;
  // The jar, relative to the crawlers folder.
  WString jar;
  // The fully qualified name of a subclass of com.toveld.CustomCrawler.
  WString className;
};

}  // namespace Toveld
