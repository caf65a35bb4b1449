// Dispatch of trivial jobs through the shared thread pool, with the server's
// parameters (0, 2, 8, 2, 10000, 100). Reports jobs per second.
//
//   thread_pool_bench --benchmark_filter=.   (all workloads)
//
// ColdPool: a new pool per run, so the first worker comes after the grow
// delay and the rest while the jobs queue. WarmPool: one pool kept across
// runs. Each run queues 100,000 jobs (a job object each, as callers make
// them) and waits until the last has run.
#include <benchmark/benchmark.h>

#include <atomic>

#include "platform/sync/Event.h"
#include "runtime/ThreadInfo.h"
#include "runtime/ThreadPool.h"
#include "runtime/ThreadPoolThread.h"

namespace Toveld {
namespace {

using SharedPool = ThreadPool<ThreadPoolThread, Ref<ThreadInfoImplBase>>;
constexpr int kJobs = 100000;

class Countdown {
 public:
  explicit Countdown(int n) : left_(n) {}
  void Tick() {
    if (left_.fetch_sub(1) == 1) done_.Set();
  }
  void Wait() { done_.Wait(); }

 private:
  std::atomic<int> left_;
  Event done_{EventReset::Manual};
};

void Dispatch(SharedPool& pool) {
  Countdown countdown(kJobs);
  for (int i = 0; i < kJobs; ++i) pool.AddJob(MakeThreadInfo(&countdown, &Countdown::Tick));
  countdown.Wait();
}

void BM_ColdPool(benchmark::State& state) {
  for (auto _ : state) {
    SharedPool pool(0, 2, 8, 2, 10000, 100);
    pool.Start();
    Dispatch(pool);
    state.PauseTiming();
    state.counters["workers"] = pool.GetThreadCount();
    pool.Stop();
    pool.WaitStopped(1000);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_ColdPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_WarmPool(benchmark::State& state) {
  SharedPool pool(0, 2, 8, 2, 10000, 100);
  pool.Start();
  Dispatch(pool);  // let it grow
  for (auto _ : state) Dispatch(pool);
  state.counters["workers"] = pool.GetThreadCount();
  state.SetItemsProcessed(state.iterations() * kJobs);
  pool.Stop();
  pool.WaitStopped(1000);
}
BENCHMARK(BM_WarmPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
