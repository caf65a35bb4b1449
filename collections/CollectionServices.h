// CollectionServices: what every collection of the process needs, set up
// by the collection manager before it opens any collection and torn down
// after it has dropped them all: the XML parser library, the message
// catalogue, the table of language processors, the shared thread pool that
// runs index jobs and searches, and the search filter registry as the
// process's filter source.
//
// Setting up, in this order: the XML library is initialised (a failure is
// written to the general log as "Error during Xerces-c Initialization.
// Exception message: %ls" and the rest goes on without it); the message
// catalogue "ErrorMsgs.dat" is loaded from the bin folder; the language
// processors are built with the bin folder, where their stop-word files
// lie; the pool (0 initial, 2 minimum, 8 maximum, 2 idle workers, trimmed
// every 10000 ms, grown after 100 ms) is made and started; SearchFilters is
// installed as the filter source.
//
// Tearing down. Collections hand their last work (the flush of their
// partitions, a background rebalance) to the pool, and those jobs tokenize
// with the language processors, so the pool is waited for first: until no
// job is queued or running, then it is stopped and its workers are given
// 1000 ms to end. Only then does the language table go; when a worker did
// not end in time the table is left in place, since that worker may still
// use it. The filter source installed before is put back.
//
// REQUIRES: one object at a time, made and destroyed on one thread; its
// owner drops every collection before destroying it. The pool itself may be
// used from any thread while the object lives.
#pragma once

#include <memory>
#include <optional>

#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Directory.h"
#include "runtime/Text.h"
#include "runtime/ThreadPoolThread.h"
#include "runtime/XMLPlatformScope.h"
#include "search/records/SearchFilterSource.h"

namespace Toveld {

class CollectionServices {
 public:
  // Sets everything up (see above). `bin` is the server's bin folder and
  // `binPath` its path.
  CollectionServices(Directory& bin, const WString& binPath);
  // Tears everything down (see above); waits without limit for the pool's
  // jobs.
  ~CollectionServices();
  CollectionServices(const CollectionServices&) = delete;
  CollectionServices& operator=(const CollectionServices&) = delete;

  SharedThreadPool& Pool() { return *pool_; }

 private:
  static constexpr uint32_t kStopWaitMs = 1000;

  std::optional<XMLPlatformScope> xml_;
  std::unique_ptr<LanguageProcessorTable> languages_;
  std::unique_ptr<SharedThreadPool> pool_;
  SearchFilterSource* previousFilterSource_ = nullptr;
};

}  // namespace Toveld
