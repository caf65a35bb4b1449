/*
 * Stands in for real crawlers and their type hook. Creation through either route ends in
 * CreateCrawler, which declares the crawler's attribute in the collection before handing the
 * crawler out; unknown types and every load are logged and raise an error.
 */
#include "tests/support/FakeCrawler.h"

#include "index/AttributeAndFieldManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld::Testing {
namespace {

[[noreturn]] void Unknown(int32_t type, const WString& name, CrawlerCollectionInterface* collection) {
  OutputToGeneralLog("Unknown cralwer type %d in collection %ls", type, collection->GetName());
  throw ServerRuntimeError(kErrorUnknownCrawlerType, name, type);
}

}  // namespace

void FakeCrawler::Start(bool smartRecrawl) {
  lastSmartRecrawl = smartRecrawl;
  ++starts;
  // The exchange needs a variable to compare with, and overwrites it on failure. A crawler in
  // another state than stopped keeps that state, though the start is counted.
  CrawlerStatus stopped = CRAWLER_STOPPED;
  status.compare_exchange_strong(stopped, CRAWLER_RUNNING);
}

void FakeCrawler::RemoveCrawledArticles() {
  // Counted before the failure, so a test sees refused removals too.
  ++removals;
  if (failRemoval) throw ServerRuntimeError(kErrorInternal);
}

void FakeCrawler::DeclareAttributes(AttributeAndFieldManager* attributes) {
  // A crawler named "News" declares "News_seen" with "News" as owner.
  attributes->AddAttribute(name_ + u"_seen", kAttributeString, name_);
}

Ref<ICrawler> FakeCrawlerTypes::CreateCrawler(int32_t type, const WString& name,
                                              CrawlerCollectionInterface* collection) {
  if (type != kType) Unknown(type, name, collection);
  Ref<ICrawler> crawler = MakeRef<FakeCrawler>(name, type);
  crawler->DeclareAttributes(collection->GetAttributeAndFieldManager());
  return crawler;
}

Ref<ICrawler> FakeCrawlerTypes::LoadCrawler(int32_t type, const Ref<InputStream>&,
                                            CrawlerCollectionInterface* collection) {
  // Unknown never returns, so no return value is needed here.
  Unknown(type, u"", collection);
}

Ref<ICrawler> FakeCrawlerTypes::CreateFirstReleaseCrawler(const FirstReleaseCrawler& crawler,
                                                          CrawlerCollectionInterface* collection) {
  return CreateCrawler(kType, crawler.name, collection);
}

}  // namespace Toveld::Testing
