/*
 * Runs a closure on a pool thread and holds what it throws until a waiter asks for it; if the
 * closure never ran, its fallback runs instead.
 */
#include "index/partition/IndexJob.h"

#include <utility>

#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

IndexJob::IndexJob(const WChar* operation, int32_t partitionId, Work work, Work abandon)
    : sink_(GetThreadLogSink()),
      operation_(operation),
      partitionId_(partitionId),
      work_(std::move(work)),
      abandon_(std::move(abandon)) {}

IndexJob::~IndexJob() { Abandon(); }

void IndexJob::Abandon() {
  if (ran_ || !abandon_) return;
  // The catch stays inside the lambda: an exception leaving it would keep the flag unset, and the
  // destructor's call would run abandon_ again.
  std::call_once(abandonOnce_, [this] {
    LogSinkScope scope(sink_);
    try {
      abandon_();
    } catch (...) {
      LogCurrentError();
    }
  });
}

void IndexJob::Run() {
  // Set before the work starts, so work that throws still counts as run and never triggers
  // abandon_.
  ran_ = true;
  LogSinkScope scope(sink_);
  try {
    work_();
  } catch (...) {
    error_ = std::current_exception();
    LogCurrentError();
  }
  // Both closures may share captures, as an add's do, so clearing only one would keep them alive.
  work_ = nullptr;
  abandon_ = nullptr;
}

void IndexJob::LogCurrentError() const {
  const WString where =
      partitionId_ < 0 ? WString(operation_) : FormatWide(u"%ls for partition %d", operation_, partitionId_);
  try {
    // Rethrows the caller's exception just to choose a handler by type.
    throw;
  } catch (const ServerRuntimeError& e) {
    OutputToLog(1, "Error in %ls.  (%ls[%d])", where, e.message, e.code);
  } catch (const std::exception& e) {
    OutputToLog(1, "Error in %ls.  (%s)", where, e.what());
  } catch (...) {
    OutputToLog(1, "Error in %ls.  (unknown error)", where);
  }
}

void IndexJob::RethrowError() const {
  if (error_) std::rethrow_exception(error_);
  if (!ran_) {
    throw ServerRuntimeError::WithText(kErrorInternal, FormatWide(u"%ls was not run: the thread pool has stopped", operation_));
  }
}

void WaitForJobs(const std::vector<Ref<IndexJob>>& jobs) {
  // All jobs finish before any error is raised, since they may refer to the caller's locals, as
  // FanOut's do.
  for (const Ref<IndexJob>& job : jobs) job->event.Wait();
  for (const Ref<IndexJob>& job : jobs) job->RethrowError();
}

}  // namespace Toveld
