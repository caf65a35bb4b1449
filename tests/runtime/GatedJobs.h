// GatedJobs: numbered pool jobs that note when they start and then wait for
// their own gate, so that a test decides when each one ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sync/Event.h"
#include "runtime/Ref.h"
#include "runtime/ThreadInfo.h"
#include "runtime/ThreadPool.h"
#include "runtime/ThreadPoolThread.h"
#include "tests/support/TestThread.h"

namespace Toveld {

using SharedPool = ThreadPool<ThreadPoolThread, Ref<ThreadInfoImplBase>>;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

class GatedJobs {
 public:
  explicit GatedJobs(int count) : startedAt_(count) {
    for (int i = 0; i < count; ++i) {
      gates_.push_back(std::make_unique<Event>(EventReset::Manual));
      jobs_.push_back(MakeThreadInfo(this, &GatedJobs::Run, i));
    }
  }
  ~GatedJobs() {
    // Nothing may still wait on a gate once this is gone.
    ReleaseAll();
    for (auto& job : jobs_) job->event.Wait(kTestWaitMs);
  }
  GatedJobs(const GatedJobs&) = delete;
  GatedJobs& operator=(const GatedJobs&) = delete;

  const Ref<ThreadInfoImplBase>& Job(int i) const { return jobs_[i]; }
  void Release(int i) { gates_[i]->Set(); }
  void ReleaseAll() {
    for (auto& gate : gates_) gate->Set();
  }

  // True once at least `n` jobs have started (waits at most `timeoutMs`).
  bool WaitStarted(size_t n, uint32_t timeoutMs = kTestWaitMs) {
    std::unique_lock lock(mutex_);
    return started_.wait_for(lock, Ms(timeoutMs), [&] { return order_.size() >= n; });
  }
  // True once job i has ended (waits at most `timeoutMs`).
  bool WaitEnded(int i, uint32_t timeoutMs = kTestWaitMs) { return jobs_[i]->event.Wait(timeoutMs); }
  bool WaitAllEnded() {
    for (size_t i = 0; i < jobs_.size(); ++i) {
      if (!WaitEnded(static_cast<int>(i))) return false;
    }
    return true;
  }
  // The jobs in the order they started.
  std::vector<int> Order() {
    std::lock_guard lock(mutex_);
    return order_;
  }
  Clock::time_point StartedAt(int i) {
    std::lock_guard lock(mutex_);
    return startedAt_[i];
  }

 private:
  void Run(int i) {
    {
      std::lock_guard lock(mutex_);
      order_.push_back(i);
      startedAt_[i] = Clock::now();
      started_.notify_all();
    }
    gates_[i]->Wait();
  }

  std::mutex mutex_;
  std::condition_variable started_;
  std::vector<int> order_;
  std::vector<Clock::time_point> startedAt_;
  std::vector<std::unique_ptr<Event>> gates_;
  std::vector<Ref<ThreadInfoImplBase>> jobs_;
};

// Waits until the pool's worker count is at most `n`; returns the count
// then (above `n` when the limit passed).
inline uint32_t WaitForThreadCountAtMost(SharedPool& pool, uint32_t n, uint32_t timeoutMs = kTestWaitMs) {
  const auto deadline = Clock::now() + Ms(timeoutMs);
  uint32_t count;
  while ((count = pool.GetThreadCount()) > n && Clock::now() < deadline) std::this_thread::sleep_for(Ms(1));
  return count;
}

}  // namespace Toveld
