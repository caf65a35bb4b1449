// IndexJob: one piece of the index manager's work on the shared thread pool:
// a partition's add, flush, optimize or removal, or a background flush or
// optimize of every partition.
//
// A job runs with the log sink of the thread that made it (the collection's
// log, which collection operations install), so that its lines reach the
// collection's log. Every error its work raises is written there at level 1
// and kept for whoever waits on the job: a waited operation raises it
// (WaitForJobs) instead of reporting success. A job that the pool drops
// without running it (the pool has stopped) counts as failed, and runs its
// `abandon` work instead (Abandon, at the latest when it is destroyed), so
// that whatever the work would have given back (an added document, its
// partition, its gate hold) is given back. The work's captures are released
// before the job's event is set, so a waiter that wakes knows that the job
// holds nothing any more.
//
// Ownership: counted like every job. The sink and everything the work uses
// must outlive the job: the index manager waits for every job it queues
// before it goes. Thread-safety: the pool runs a job once, on one thread;
// its result is read after its event is set.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "runtime/Log.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "runtime/ThreadInfo.h"

namespace Toveld {

class IndexJob final : public ThreadInfoImplBase {
 public:
  using Work = std::function<void()>;

  // `operation` names the work in log lines ("PartitionManager::Flush");
  // `partitionId` is -1 for work that is not one partition's.
  IndexJob(const WChar* operation, int32_t partitionId, Work work, Work abandon = nullptr);
  // Abandons the job (see Abandon).
  ~IndexJob() override;

  void Run() override;

  // When the job has not run, runs `abandon` once (what it raises is
  // logged); a second caller waits until the first has finished. Called
  // after the event is set (the pool dropped the job) or on destruction.
  void Abandon();
  bool Ran() const { return ran_; }

  // REQUIRES: the event is set. Raises what the work raised; for a job that
  // never ran, ServerRuntimeError 3 ("... was not run"). Nothing when the
  // work succeeded.
  void RethrowError() const;

 private:
  // Logs the exception being handled at level 1. REQUIRES: inside a catch.
  void LogCurrentError() const;

  LogSink* const sink_;
  const WChar* const operation_;
  const int32_t partitionId_;
  Work work_;
  Work abandon_;
  std::once_flag abandonOnce_;
  bool ran_ = false;
  std::exception_ptr error_;
};

// Waits for every job's event, in order and without a time limit, then
// raises the first job's error (RethrowError), if any.
void WaitForJobs(const std::vector<Ref<IndexJob>>& jobs);

}  // namespace Toveld
