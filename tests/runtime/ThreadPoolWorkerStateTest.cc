// A pool whose workers keep state of their own, and how the pool ends.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/sync/Event.h"
#include "runtime/Ref.h"
#include "runtime/ThreadPool.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

struct StateJob : Referable<AtomicCounter> {
  explicit StateJob(std::function<void()> body = {}) : body(std::move(body)) {}
  std::function<void()> body;
  // The plain fields below are written before this event is set and read after waiting for it, so
  // they need no lock.
  Event done{EventReset::Manual};
  const void* ranWith = nullptr;
  bool ranOnTheStateThread = false;
  bool dropped = false;
};

// Per-worker state: made on the worker's thread, handed every job it runs.
class StateWorker {
 public:
  StateWorker() noexcept : madeOn_(std::this_thread::get_id()) { ++alive; }
  ~StateWorker() { --alive; }

  // The notes are taken before the body runs, so they hold even if it throws. In that case done is
  // not set here, and the waiter depends on DropJob to set it.
  void RunJob(Ref<StateJob>& job) {
    job->ranWith = this;
    job->ranOnTheStateThread = madeOn_ == std::this_thread::get_id();
    if (job->body) job->body();
    job->done.Set();
  }
  // Static, so dropping a job needs no worker's state. It sets done as well, so whoever waits for
  // a dropped job wakes too.
  static void DropJob(Ref<StateJob>& job) noexcept {
    job->dropped = true;
    job->done.Set();
  }

  static std::atomic<int> alive;

 private:
  std::thread::id madeOn_;
};
std::atomic<int> StateWorker::alive{0};

using StatePool = ThreadPool<StateWorker, Ref<StateJob>>;
constexpr uint32_t kStateTrimPeriod = 600000;

// Polls, because states are made and released on the workers' threads at moments the test cannot
// see. Returns false when the time runs out.
bool WaitForAlive(int n) {
  for (uint32_t ms = 0; ms < kTestWaitMs; ++ms) {
    if (StateWorker::alive == n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(ThreadPoolWorkerStateTest, EachWorkerHandsItsOwnStateToItsJobs) {
  // The counter is shared by all tests of the process, so each test starts it from zero.
  StateWorker::alive = 0;
  StatePool pool(2, 0, 2, 2, kStateTrimPeriod, 10);
  pool.Start();
  ASSERT_TRUE(WaitForAlive(2));
  std::vector<Ref<StateJob>> jobs;
  for (int i = 0; i < 8; ++i) {
    jobs.push_back(MakeRef<StateJob>());
    pool.AddJob(jobs.back());
  }
  std::set<const void*> states;
  for (auto& job : jobs) {
    ASSERT_TRUE(job->done.Wait(kTestWaitMs));
    EXPECT_TRUE(job->ranOnTheStateThread);
    EXPECT_FALSE(job->dropped);
    states.insert(job->ranWith);
  }
  // At most two, not exactly two: a quick worker may take all eight jobs before the other gets
  // one.
  EXPECT_LE(states.size(), 2u);
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
  EXPECT_EQ(StateWorker::alive, 0) << "WaitStopped returned before a worker's state was released";
}

TEST(ThreadPoolWorkerStateTest, AJobThatThrowsOutOfItsWorkerIsLoggedAndDropped) {
  StateWorker::alive = 0;
  StatePool pool(1, 0, 1, 1, kStateTrimPeriod, 10);
  pool.Start();
  auto job = MakeRef<StateJob>([] { throw std::runtime_error("context lost"); });
  ScopedServerTree server;
  pool.AddJob(job);
  const bool ended = job->done.Wait(kTestWaitMs);
  // The line is compared as soon as done is set, so the pool must log the exception before it
  // drops the job.
  EXPECT_EQ(server.GeneralLogLines(), "Thread pool job ended by exception: context lost\n");
  ASSERT_TRUE(ended);
  EXPECT_TRUE(job->dropped);
  auto next = MakeRef<StateJob>();
  pool.AddJob(next);
  EXPECT_TRUE(next->done.Wait(kTestWaitMs));
  // The next job runs normally, so the exception did not cost the pool its only worker.
  EXPECT_FALSE(next->dropped);
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

TEST(ThreadPoolWorkerStateTest, WaitStoppedWaitsForTheRunningJobAndTheWorkersState) {
  StateWorker::alive = 0;
  StatePool pool(1, 0, 1, 1, kStateTrimPeriod, 10);
  pool.Start();
  Event started(EventReset::Manual);
  Event gate(EventReset::Manual);
  std::atomic<bool> finished{false};
  auto job = MakeRef<StateJob>([&] {
    started.Set();
    gate.Wait();
    finished = true;
  });
  pool.AddJob(job);
  ASSERT_TRUE(started.Wait(kTestWaitMs));
  pool.Stop();
  EXPECT_FALSE(pool.WaitStopped(30)) << "WaitStopped returned while a worker ran";
  // Stop alone does not release the state of a worker that is still inside a job.
  EXPECT_EQ(StateWorker::alive, 1);
  gate.Set();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
  EXPECT_TRUE(finished);
  EXPECT_EQ(StateWorker::alive, 0);
}

// A pool destroyed while a worker still runs leaves that worker what it
// uses; the worker ends normally afterwards (AddressSanitizer checks it).
TEST(ThreadPoolWorkerStateTest, DestroyingThePoolUnderARunningWorkerIsSafe) {
  StateWorker::alive = 0;
  // Held by pointer so that the test can choose the moment of destruction.
  auto pool = std::make_unique<StatePool>(1, 0, 1, 1, kStateTrimPeriod, 10);
  pool->Start();
  Event started(EventReset::Manual);
  Event gate(EventReset::Manual);
  auto job = MakeRef<StateJob>([&] {
    started.Set();
    gate.Wait();
  });
  pool->AddJob(job);
  ASSERT_TRUE(started.Wait(kTestWaitMs));
  pool->Stop();
  EXPECT_FALSE(pool->WaitStopped(10));
  // The worker is still blocked at the gate, which opens only on the next line, so the destructor
  // has to return without waiting for it.
  pool.reset();
  gate.Set();
  // The job refers to the local events, so the test must not return before the job is through with
  // them. The state goes only after that, hence the second wait.
  EXPECT_TRUE(job->done.Wait(kTestWaitMs));
  EXPECT_TRUE(WaitForAlive(0));
}

}  // namespace
}  // namespace Toveld
