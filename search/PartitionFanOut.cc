#include "search/PartitionFanOut.h"

#include <exception>
#include <vector>

#include "runtime/Log.h"
#include "runtime/ThreadInfo.h"
#include "search/SearchLimits.h"

namespace Toveld {
namespace {

// One partition's pass on a pool worker, with the queuing thread's sink.
class PartitionJob final : public ThreadInfoImplBase {
 public:
  PartitionJob(const PartitionPass& pass, SearchParameters& record, LogSink* sink)
      : pass_(pass), record_(record), sink_(sink) {}

  void Run() override {
    LogSinkScope scope(sink_);
    try {
      pass_(record_);
    } catch (...) {
      error = std::current_exception();
    }
  }

  std::exception_ptr error;

 private:
  const PartitionPass& pass_;
  SearchParameters& record_;
  LogSink* sink_;
};

}  // namespace

bool RunPartitionPass(SharedThreadPool& pool, std::span<SearchParameters> records, const PartitionPass& pass) {
  if (records.front().context && records.front().context->words) CheckQueryWordCount(records.front().context->words->size());
  std::vector<Ref<PartitionJob>> jobs;
  std::vector<Ref<ThreadInfoImplBase>> group;
  for (size_t k = 1; k < records.size(); ++k) {
    jobs.push_back(MakeRef<PartitionJob>(pass, records[k], GetThreadLogSink()));
    group.push_back(Ref<ThreadInfoImplBase>(jobs.back().get()));
  }
  if (!group.empty()) pool.AddJobGroup(std::move(group));
  std::exception_ptr error;
  bool result = false;
  try {
    result = pass(records[0]);
  } catch (...) {
    error = std::current_exception();
  }
  for (const Ref<PartitionJob>& job : jobs) {
    job->event.Wait();
    if (!error && job->error) error = job->error;
  }
  if (error) std::rethrow_exception(error);
  return result;
}

}  // namespace Toveld
