// Scheduler: the process-wide timer of crawl schedules.
//
// Jobs are kept in order of their next run time on one thread of the
// scheduler's own, which sleeps until the earliest job is due or the job set
// changes. A due job's work item is started on a new thread of its own (the
// scheduler's thread does not wait for it), and the job then moves on by its
// interval, by one month (a monthly job), or is dropped: a job whose
// interval is 0 or negative would be due again at once after every run, so
// it runs once. A job that has fallen behind (the clock jumped, the machine
// slept) runs once for every interval it missed. The first run of jobs of
// kinds 0 to 3 follows ScheduleTimes.h. Nothing is persisted: crawlers
// register their schedules again when they load.
//
// Process-wide: created, with its thread, by the first Instance;
// destroyed only by Destroy, which the server's stop sequence calls once
// the collections (whose crawlers remove their jobs) are gone; nothing goes
// at exit (ProcessWide.h). Destruction stops the thread and waits for it
// and for the work items already started.
// Tests make schedulers of their own.
//
// Thread-safety: every operation may be called from any thread. The
// scheduler never calls into a crawler; crawlers call it under their own
// lock (crawler lock before scheduler lock).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "crawlers/schedule/ScheduledJob.h"
#include "runtime/Condition.h"
#include "runtime/Mutex.h"
#include "runtime/ProcessWide.h"
#include "runtime/Ref.h"
#include "runtime/ThreadInfo.h"

namespace Toveld {

class Scheduler {
 public:
  // The current time in seconds since 1970.
  using Clock = std::function<int64_t()>;

  static Scheduler& Instance();
  // Destroys the process's scheduler; the next Instance makes a new one.
  // REQUIRES: no crawler adds or removes a job any more.
  static void Destroy();

  // A scheduler on the system clock.
  Scheduler();
  explicit Scheduler(Clock clock);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Computes the job's first run (kinds 0 to 3; kind 4 keeps the record's
  // next run time and interval), gives it the next id (ids count from 0 and
  // are never reused) and adds it. `job` receives the computed values and
  // the id, which is returned.
  int32_t AddJob(ScheduledJob& job);
  // Removes the job with that id; an unknown id does nothing.
  void RemoveJob(int32_t jobId);
  // Gives the job with that id `work` as its work item from its next run
  // on; its times stay. An unknown id does nothing.
  void ReplaceWork(int32_t jobId, Ref<ThreadInfoImplBase> work);
  // The job's next run time; 0 when no job has the id.
  int32_t GetNextRunTime(int32_t jobId);

 private:
  void Run();
  // Starts the top job's work item and moves the job on or drops it.
  // REQUIRES: lock_ held, jobs_ not empty.
  void RunTopJob();
  // Runs a job's work item on a thread of its own, counted in runningWork_.
  void StartWork(Ref<ThreadInfoImplBase> work);

  const Clock clock_;
  Mutex lock_;
  Condition wake_;  // signalled when the job set changes or at stop
  int32_t nextId_ = 0;              // guarded by lock_
  std::vector<ScheduledJob> jobs_;  // a heap, earliest first; guarded by lock_
  bool stop_ = false;               // guarded by lock_
  std::thread thread_;
  // Work items still running; the scheduler waits for them when it goes, so
  // that no crawl trigger outlives it (and the process's singletons).
  std::mutex workLock_;
  std::condition_variable workEnded_;
  int32_t runningWork_ = 0;  // guarded by workLock_
};

}  // namespace Toveld
