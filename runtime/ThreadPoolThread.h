// ThreadPoolThread: the worker of the server's shared thread pool,
// `SharedThreadPool` = `ThreadPool<ThreadPoolThread, Ref<ThreadInfoImplBase>>`.
//
// Its workers keep no state of their own; a job runs through `RunJob`, and a
// dropped job has its event set so that its waiter wakes.
#pragma once

#include "runtime/Ref.h"
#include "runtime/ThreadInfo.h"
#include "runtime/ThreadPool.h"

namespace Toveld {

class ThreadPoolThread {
 public:
  void RunJob(Ref<ThreadInfoImplBase>& job) { Toveld::RunJob(*job); }
  static void DropJob(Ref<ThreadInfoImplBase>& job) noexcept { job->event.Set(); }
};

// The pool that runs the index jobs, background flushes and optimizations
// and the partition work of searches; the collection manager owns it.
using SharedThreadPool = ThreadPool<ThreadPoolThread, Ref<ThreadInfoImplBase>>;

}  // namespace Toveld
