#include "search/PartitionFanOut.h"

#include <exception>
#include <vector>

#include "platform/Event.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/ThreadInfo.h"
#include "search/SearchBarrier.h"
#include "search/SearchLimits.h"

namespace Toveld {
namespace {

// How one partition's pass ended: set once it ran, or once its job went
// without running; kept apart from the job so that the pool's release of a
// dropped job is what reports it.
struct PartitionOutcome : Referable<AtomicCounter> {
  Event done{EventReset::Manual};
  std::exception_ptr error;
};

// One partition's pass on a pool worker, with the queuing thread's sink. A
// job the pool drops without running it (the pool stopped before the job
// started) leaves the barriers when the pool lets go of it, so partition 0
// does not wait for it, and reports that it did not run.
class PartitionJob final : public ThreadInfoImplBase {
 public:
  PartitionJob(const PartitionPass& pass, SearchParameters& record, LogSink* sink, Ref<PartitionOutcome> outcome)
      : pass_(pass), record_(record), sink_(sink), outcome_(std::move(outcome)) {}

  ~PartitionJob() override {
    if (ran_) return;
    record_.barrier->Leave(record_);
    outcome_->error = std::make_exception_ptr(ServerRuntimeError::WithText(
        kErrorInternal, u"The search of a partition was not run: the thread pool has stopped"));
    outcome_->done.Set();
  }

  void Run() override {
    ran_ = true;
    LogSinkScope scope(sink_);
    try {
      pass_(record_);
    } catch (...) {
      outcome_->error = std::current_exception();
    }
    outcome_->done.Set();
  }

 private:
  const PartitionPass& pass_;
  SearchParameters& record_;
  LogSink* sink_;
  Ref<PartitionOutcome> outcome_;
  bool ran_ = false;
};

}  // namespace

bool RunPartitionPass(SharedThreadPool& pool, std::span<SearchParameters> records, const PartitionPass& pass) {
  if (records.front().context && records.front().context->words) CheckQueryWordCount(records.front().context->words->size());
  records.front().barrier->BeginPass();
  std::vector<Ref<PartitionOutcome>> outcomes;
  std::vector<Ref<ThreadInfoImplBase>> group;
  for (size_t k = 1; k < records.size(); ++k) {
    outcomes.push_back(MakeRef<PartitionOutcome>());
    group.push_back(Ref<ThreadInfoImplBase>(new PartitionJob(pass, records[k], GetThreadLogSink(), outcomes.back())));
  }
  if (!group.empty()) pool.AddJobGroup(std::move(group));
  std::exception_ptr error;
  bool result = false;
  try {
    result = pass(records[0]);
  } catch (...) {
    error = std::current_exception();
  }
  for (const Ref<PartitionOutcome>& outcome : outcomes) {
    outcome->done.Wait();
    if (!error && outcome->error) error = outcome->error;
  }
  if (error) std::rethrow_exception(error);
  return result;
}

}  // namespace Toveld
