/*
 * Resolves a collection and then a crawler by name, starts the crawler, and turns failures on
 * either step into log lines. The lookup is one process-wide function object, which
 * ScheduledCollectionLookupScope swaps out and later puts back. The trigger reads it without a
 * lock.
 */
#include "crawlers/schedule/ScheduledCrawlTrigger.h"

#include <utility>

#include "collections/CollectionManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

// The collection of that name; raises 1 when there is none.
Ref<Collection> FindCollection(const WString& name) { return CollectionManager::Instance().GetCollection(name); }

ScheduledCollectionLookupScope::Lookup& CurrentLookup() {
  static ScheduledCollectionLookupScope::Lookup lookup = FindCollection;
  return lookup;
}

}  // namespace

void ScheduledCrawlTrigger(const WString& collectionName, const WString& crawlerName) {
  Ref<ICrawler> crawler;
  try {
    // A throwing lookup, a null collection and a null crawler all leave `crawler` null, so the
    // single check below reports them alike.
    Ref<Collection> collection = CurrentLookup()(collectionName);
    if (collection) crawler = collection->GetCrawler(crawlerName);
  } catch (...) {
    // Reported below, as a crawler that cannot be found.
  }
  if (!crawler) {
    OutputToGeneralLog("Can't find crawler %ls in collection %ls to start scheduled crawl", crawlerName,
                       collectionName);
    return;
  }
  try {
    crawler->Start(true);
  } catch (const ServerRuntimeError& e) {
    OutputToGeneralLog("The scheduled crawl of crawler %ls in collection %ls did not start: %ls", crawlerName,
                       collectionName, e.message);
  } catch (...) {
    OutputToGeneralLog("The scheduled crawl of crawler %ls in collection %ls did not start", crawlerName,
                       collectionName);
  }
}

// With scope B begun inside scope A, B holds A's lookup and A holds FindCollection. Ending A first
// would make B's end bring A's lookup back.
ScheduledCollectionLookupScope::ScheduledCollectionLookupScope(Lookup lookup)
    : previous_(std::exchange(CurrentLookup(), std::move(lookup))) {}

ScheduledCollectionLookupScope::~ScheduledCollectionLookupScope() { CurrentLookup() = std::move(previous_); }

}  // namespace Toveld
