// BuiltInCrawlerTypes: the crawler types the server itself implements, in
// the order the registry registers them (directory 1, web 0, database 2).
// Each also makes the crawlers that a settings file of the first release
// describes, when it is the type such a crawler becomes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "collections/settings/CollectionSettingsHost.h"
#include "crawlers/base/CrawlerTypeInfo.h"

namespace Toveld {

struct BuiltInCrawlerType {
  using FirstReleaseFunction =
      std::function<Ref<ICrawler>(const FirstReleaseCrawler& crawler, CrawlerCollectionInterface* collection)>;

  int32_t id;
  CrawlerTypeInfo info;
  FirstReleaseFunction createFirstRelease;
};

std::vector<BuiltInCrawlerType> BuiltInCrawlerTypes();

}  // namespace Toveld
