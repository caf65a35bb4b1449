/*
 * Builds the table from which the registry takes its own types: each entry ties an id to the
 * functions that restore, create and, where there is one, convert a first-release crawler. The
 * list is made anew for every call and belongs to the caller, who may move the functions out of
 * it.
 */
#include "crawlers/BuiltInCrawlerTypes.h"

#include "crawlers/database/DatabaseCrawlerImpl.h"
#include "crawlers/directory/DirCrawlerImpl.h"
#include "crawlers/web/WebCrawlerImpl.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

BuiltInCrawlerType WebCrawlerType() {
  CrawlerTypeInfo info;
  info.load = [](const Ref<InputStream>& stream, CrawlerCollectionInterface* collection) -> Ref<ICrawler> {
    // The crawler is tied to its collection first and then filled from the stream, which must
    // already stand after the type number.
    Ref<WebCrawlerImpl> crawler = MakeRef<WebCrawlerImpl>(collection);
    crawler->InitializeFromStream(stream);
    return crawler;
  };
  // The type number goes unused because this function is registered for one type only.
  info.create = [](int32_t, const WString& name, CrawlerCollectionInterface* collection) {
    const WebCrawlerSettings settings(name);
    return WebCrawlerImpl::CreateFromSettings(&settings, collection);
  };
  info.name = u"Web Crawler";
  // Recursion and language are left out: the first-release layout carries them for directory
  // crawlers alone.
  return {0, std::move(info), [](const FirstReleaseCrawler& crawler, CrawlerCollectionInterface* collection) {
            WebCrawlerSettings settings(crawler.name);
            settings.RootURL = ToUtf8String(crawler.location);
            return WebCrawlerImpl::CreateFromSettings(&settings, collection);
          }};
}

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
  // The null maker of the database entry is a valid value: the registry tests for it and then
  // keeps no first-release maker for that id.
  return {
      // The fixed order of the built-in types: directory, web, database.
      {kDirCrawlerType, {LoadDirCrawler, CreateDirCrawler, u"Directory Crawler"}, CreateFirstReleaseDirCrawler},
      WebCrawlerType(),
      {kDatabaseCrawlerType, {LoadDatabaseCrawler, CreateDatabaseCrawler, u"Database Crawler"}, nullptr},
  };
}

}  // namespace Toveld
