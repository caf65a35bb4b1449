#include "crawlers/BuiltInCrawlerTypes.h"

namespace Toveld {

std::vector<BuiltInCrawlerType> BuiltInCrawlerTypes() { return {}; }

}  // namespace Toveld
