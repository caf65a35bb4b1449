#include "crawlers/BuiltInCrawlerTypes.h"

#include "crawlers/DirCrawlerImpl.h"

namespace Toveld {
namespace {

// A directory crawler of a first-release settings file, with its root,
// recursion and language.
Ref<ICrawler> CreateFirstReleaseDirCrawler(const FirstReleaseCrawler& crawler, CrawlerCollectionInterface* collection) {
  DirCrawlerSettings settings(crawler.name);
  settings.rootDirectory = crawler.location;
  settings.recursive = crawler.recursive;
  settings.DefaultLanguage = crawler.defaultLanguage;
  return CreateDirCrawlerWithSettings(&settings, collection);
}

}  // namespace

std::vector<BuiltInCrawlerType> BuiltInCrawlerTypes() {
  return {
      {kDirCrawlerType, {LoadDirCrawler, CreateDirCrawler, u"Directory Crawler"}, CreateFirstReleaseDirCrawler},
  };
}

}  // namespace Toveld
