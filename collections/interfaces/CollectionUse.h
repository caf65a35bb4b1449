// CollectionUse: one use of a collection for the length of a scope: the
// collection becomes the calling thread's log sink and is acquired; at the
// end it is released and the thread's previous sink comes back, also when
// the work in between raises.
//
// An Acquire that raises (the collection is disabled) leaves the
// constructor with the error, the previous sink back and no use to give
// back.
#pragma once

#include "collections/interfaces/CrawlerCollectionInterface.h"
#include "runtime/Log.h"

namespace Toveld {

class CollectionUse {
 public:
  explicit CollectionUse(CrawlerCollectionInterface& collection)
      : sink_(collection.GetLogSink()), collection_(collection) {
    collection_.Acquire();
  }
  ~CollectionUse() { collection_.Release(); }
  CollectionUse(const CollectionUse&) = delete;
  CollectionUse& operator=(const CollectionUse&) = delete;

 private:
  LogSinkScope sink_;
  CrawlerCollectionInterface& collection_;
};

}  // namespace Toveld
