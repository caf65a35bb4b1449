// ScheduledCrawlTrigger: the work item of every crawl schedule. It finds
// the collection by name, the crawler by name in it, and starts a smart
// re-crawl (a crawler that is not stopped is left as it is). When either
// cannot be found it writes "Can't find crawler <crawler> in collection
// <collection> to start scheduled crawl" to the general log; when the
// crawler refuses to start (its collection is read-only), "The scheduled
// crawl of crawler <crawler> in collection <collection> did not start:
// <why>". It never throws.
//
// ScheduledCollectionLookupScope replaces how the trigger finds a
// collection for the lifetime of a scope (for tests; scopes end in the
// reverse order they began and do not race with running triggers).
#pragma once

#include <functional>

#include "collections/interfaces/Collection.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

void ScheduledCrawlTrigger(const WString& collectionName, const WString& crawlerName);

class ScheduledCollectionLookupScope {
 public:
  // Returns the collection of that name, or raises.
  using Lookup = std::function<Ref<Collection>(const WString& name)>;

  explicit ScheduledCollectionLookupScope(Lookup lookup);
  ~ScheduledCollectionLookupScope();
  ScheduledCollectionLookupScope(const ScheduledCollectionLookupScope&) = delete;
  ScheduledCollectionLookupScope& operator=(const ScheduledCollectionLookupScope&) = delete;

 private:
  Lookup previous_;
};

}  // namespace Toveld
