// SharedPoolScope: the process-wide slot of the shared thread pool, which
// runs the index jobs and the partition work of searches of every
// collection. The collection manager installs the pool it owns; tests
// install their own.
//
// Scopes nest: the newest scope's pool is the one Get returns, and ending a
// scope brings back the one before (REQUIRES: scopes end in the reverse
// order they began, and the pool outlives its scope and every collection
// made while it was current). Installing must not race with Get.
#pragma once

#include "runtime/ThreadPoolThread.h"

namespace Toveld {

class SharedPoolScope {
 public:
  explicit SharedPoolScope(SharedThreadPool& pool);
  ~SharedPoolScope();
  SharedPoolScope(const SharedPoolScope&) = delete;
  SharedPoolScope& operator=(const SharedPoolScope&) = delete;

  // The current pool; raises 3 when no scope is installed.
  static SharedThreadPool& Get();

 private:
  SharedThreadPool* const pool_;
  SharedThreadPool* const previous_;
};

}  // namespace Toveld
