/*
 * Runs jobs and sets their events even when the work fails.
 */
#include "runtime/ThreadInfo.h"

#include <thread>

#include "runtime/DroppedException.h"

namespace Toveld {

void RunJob(ThreadInfoImplBase& job) noexcept {
  try {
    job.Run();
  } catch (...) {
    LogDroppedException("Job");
  }
  job.event.Set();
}

void StartJobThread(Ref<ThreadInfoImplBase> job) {
  try {
    // The captured reference keeps the job alive on the detached thread.
    std::thread([job] { RunJob(*job); }).detach();
  } catch (...) {
    job->event.Set();
  }
}

}  // namespace Toveld
