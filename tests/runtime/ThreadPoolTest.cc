// The pool's policy, run with shrunk timing parameters.
#include "runtime/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/runtime/GatedJobs.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

constexpr uint32_t kLongPeriod = 600000;  // no trim during the test

TEST(ThreadPoolTest, FirstJobOnAnEmptyPoolStartsAfterTheGrowDelay) {
  constexpr uint32_t kDelay = 60;
  // The numbers are, in order: workers started at once, minimum, maximum, idle maximum, trim
  // period and grow delay, both times in milliseconds.
  SharedPool pool(0, 0, 4, 2, kLongPeriod, kDelay);
  pool.Start();
  GatedJobs jobs(1);
  jobs.ReleaseAll();
  // Taken before the job is queued, so the measured time can only be longer than the pool's own
  // delay, never shorter.
  const auto added = Clock::now();
  pool.AddJob(jobs.Job(0));
  ASSERT_TRUE(jobs.WaitEnded(0));
  EXPECT_GE(jobs.StartedAt(0) - added, Ms(kDelay));
  EXPECT_EQ(pool.GetThreadCount(), 1u);
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

TEST(ThreadPoolTest, BurstGrowsOneWorkerPerDelayUpToTheMaximumThenRunsInOrder) {
  constexpr uint32_t kDelay = 30;
  constexpr int kMax = 4;
  constexpr int kJobs = 10;
  SharedPool pool(0, 0, kMax, kMax, kLongPeriod, kDelay);
  pool.Start();
  GatedJobs jobs(kJobs);
  const auto added = Clock::now();
  for (int i = 0; i < kJobs; ++i) pool.AddJob(jobs.Job(i));

  ASSERT_TRUE(jobs.WaitStarted(kMax));
  for (int k = 0; k < kMax; ++k) {
    // The first worker is due after 30 ms and the fourth after 120 ms. Only the lower bound is
    // checked, so a slow machine does not fail the test.
    EXPECT_GE(jobs.StartedAt(k) - added, Ms((k + 1) * kDelay)) << "worker " << k + 1 << " came early";
  }
  // Another 120 ms would be room for four more workers, and six jobs are still queued for them.
  // All gates are closed, so a fifth start could only come from an extra worker.
  EXPECT_FALSE(jobs.WaitStarted(kMax + 1, 4 * kDelay)) << "the pool grew past its maximum";
  EXPECT_EQ(pool.GetThreadCount(), static_cast<uint32_t>(kMax));
  std::vector<int> first = jobs.Order();
  // The first four jobs run on different threads and may record their starts in any order, so only
  // the set is compared.
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<int>{0, 1, 2, 3}));

  // One worker free at a time: it takes the oldest queued job.
  for (int next = kMax; next < kJobs; ++next) {
    // Releases the job that has been running longest, which frees exactly one worker. With next =
    // 4 that is the first job started, and job 4 must follow; with next = 9 it is the sixth.
    jobs.Release(jobs.Order()[next - kMax]);
    ASSERT_TRUE(jobs.WaitStarted(next + 1));
    EXPECT_EQ(jobs.Order()[next], next);
  }
  jobs.ReleaseAll();
  EXPECT_TRUE(jobs.WaitAllEnded());
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

// The pool's limits for one case, then the thread counts expected after the first and the second
// trim.
struct RetireCase {
  uint32_t workers, minThreads, maxIdle;
  uint32_t afterFirstTrim, afterSecondTrim;
};

class ThreadPoolRetireTest : public testing::TestWithParam<RetireCase> {};

// Each period, half the idle workers beyond the idle maximum plus one retire,
// while more than the minimum exist.
TEST_P(ThreadPoolRetireTest, IdleWorkersRetirePerPeriod) {
  const RetireCase c = GetParam();
  constexpr uint32_t kPeriod = 250;
  // With a grow delay of 5 ms the pool reaches its full size quickly, and the closed gates keep
  // every worker busy until all have started.
  SharedPool pool(0, c.minThreads, c.workers, c.maxIdle, kPeriod, 5);
  pool.Start();
  GatedJobs jobs(static_cast<int>(c.workers));
  for (uint32_t i = 0; i < c.workers; ++i) pool.AddJob(jobs.Job(static_cast<int>(i)));
  ASSERT_TRUE(jobs.WaitStarted(c.workers));
  jobs.ReleaseAll();
  ASSERT_TRUE(jobs.WaitAllEnded());

  EXPECT_EQ(WaitForThreadCountAtMost(pool, c.afterFirstTrim), c.afterFirstTrim);
  const auto firstTrim = Clock::now();
  EXPECT_EQ(WaitForThreadCountAtMost(pool, c.afterSecondTrim), c.afterSecondTrim);
  // The first trim is noticed by polling, a little after it happened, so the gap to the second may
  // look shorter than a period. Half a period leaves room for that.
  EXPECT_GE(Clock::now() - firstTrim, Ms(kPeriod / 2)) << "two trims within one period";
  // One and a half periods contain at least one more trim, which must leave the count where it is.
  std::this_thread::sleep_for(Ms(kPeriod * 3 / 2));
  EXPECT_EQ(pool.GetThreadCount(), c.afterSecondTrim);
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

// In the first case 8 idle workers are 6 beyond the idle maximum: 6 / 2 + 1 = 4 retire and 4 stay,
// then 2 / 2 + 1 = 2 retire, which reaches the minimum. In the second case 3 / 2 + 1 = 2 retire,
// then 0 + 1 = 1.
INSTANTIATE_TEST_SUITE_P(Cases, ThreadPoolRetireTest,
                         testing::Values(RetireCase{8, 2, 2, 4, 2},  // the server's pool: 8, 4, 2
                                         RetireCase{3, 0, 0, 1, 0}));

struct ThrowingJob {
  void Fail() { throw std::runtime_error("index broken"); }
};

TEST(ThreadPoolTest, AThrowingJobSetsItsEventAndItsWorkerStays) {
  SharedPool pool(1, 0, 1, 1, kLongPeriod, 10);
  pool.Start();
  ThrowingJob thrower;
  Ref<ThreadInfoImplBase> failing = MakeThreadInfo(&thrower, &ThrowingJob::Fail);
  // The log must be redirected before the job is queued, since the worker may run it at once.
  ScopedServerTree server;
  pool.AddJob(failing);
  const bool ended = failing->event.Wait(kTestWaitMs);
  // Read straight after the wait, so the line has to be written before the job's event is set.
  EXPECT_EQ(server.GeneralLogLines(), "Job ended by exception: index broken\n");
  ASSERT_TRUE(ended);

  GatedJobs jobs(1);
  jobs.ReleaseAll();
  pool.AddJob(jobs.Job(0));
  EXPECT_TRUE(jobs.WaitEnded(0));
  EXPECT_EQ(pool.GetThreadCount(), 1u);
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

TEST(ThreadPoolTest, StopDropsQueuedAndLaterJobsAndSetsTheirEvents) {
  SharedPool pool(1, 0, 1, 1, kLongPeriod, 10);
  pool.Start();
  GatedJobs jobs(6);
  pool.AddJob(jobs.Job(0));
  ASSERT_TRUE(jobs.WaitStarted(1));
  pool.AddJob(jobs.Job(1));
  pool.AddJob(jobs.Job(2));
  pool.Stop();
  // A wait of 0 demands that Stop has set the events by the time it returns, not that some worker
  // does so later.
  EXPECT_TRUE(jobs.WaitEnded(1, 0)) << "a queued job was dropped without its event";
  EXPECT_TRUE(jobs.WaitEnded(2, 0));
  pool.AddJob(jobs.Job(3));
  // A stopped pool must drop a whole group just as it drops a single job, before the call returns.
  pool.AddJobGroup({jobs.Job(4), jobs.Job(5)});
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(jobs.WaitEnded(i, 0)) << "job " << i;

  // Job 0 is still held at its gate, so its event may be set only by its real end.
  EXPECT_FALSE(jobs.WaitEnded(0, 0)) << "the running job was not left to finish";
  jobs.Release(0);
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
  EXPECT_TRUE(jobs.WaitEnded(0, 0));
  EXPECT_EQ(jobs.Order(), (std::vector<int>{0})) << "a dropped job ran";
}

TEST(ThreadPoolTest, StopBeforeAnyWorkerExistsStillSetsQueuedEvents) {
  SharedPool pool(0, 0, 1, 1, kLongPeriod, 60000);  // the first worker would come after a minute
  pool.Start();
  GatedJobs jobs(1);
  pool.AddJob(jobs.Job(0));
  pool.Stop();
  EXPECT_TRUE(jobs.WaitEnded(0, 0));
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
  EXPECT_TRUE(jobs.Order().empty());
}

// A job that queues another job of the pool, then waits at its own gate.
class QueuingJob {
 public:
  QueuingJob(SharedPool& pool, Ref<ThreadInfoImplBase> next)
      : pool_(pool), next_(std::move(next)), job_(MakeThreadInfo(this, &QueuingJob::Run)) {}
  // Run uses this object's members, so the destructor opens the gate and waits for the job to end,
  // also when a failed assertion leaves the test early. For a job that was never queued the wait
  // would last its full time.
  ~QueuingJob() {
    gate_.Set();
    job_->event.Wait(kTestWaitMs);
  }
  const Ref<ThreadInfoImplBase>& Job() const { return job_; }
  bool WaitQueued() { return queued_.Wait(kTestWaitMs); }
  void Release() { gate_.Set(); }

 private:
  void Run() {
    pool_.AddJob(next_);
    // Set only after the other job is queued and while this one still holds its worker, so a test
    // that has seen it knows of one running and one waiting job.
    queued_.Set();
    gate_.Wait();
  }

  SharedPool& pool_;
  Ref<ThreadInfoImplBase> next_;
  Event queued_{EventReset::Manual};
  Event gate_{EventReset::Manual};
  Ref<ThreadInfoImplBase> job_;
};

TEST(ThreadPoolTest, WaitIdleReturnsOnceNoJobIsQueuedOrRunningAndStopsNothing) {
  SharedPool pool(1, 0, 1, 1, kLongPeriod, 10);
  pool.Start();
  EXPECT_TRUE(pool.WaitIdle(0)) << "a pool without jobs is idle";
  GatedJobs jobs(3);
  QueuingJob first(pool, jobs.Job(0));
  pool.AddJob(first.Job());
  ASSERT_TRUE(first.WaitQueued());
  EXPECT_FALSE(pool.WaitIdle(0)) << "one job runs, the one it added waits";

  bool idle = false;
  // This wait can span the change from the first job to the one it queued. The pool must not count
  // as idle in between.
  TestThread waiter([&] { idle = pool.WaitIdle(kTestWaitMs); });
  first.Release();
  ASSERT_TRUE(jobs.WaitStarted(1)) << "the job added by a running job runs on the one worker";
  EXPECT_FALSE(pool.WaitIdle(0));
  EXPECT_FALSE(waiter.WaitDone(0)) << "the wait ended while a job still ran";
  jobs.Release(0);
  ASSERT_TRUE(waiter.WaitDone());
  // The plain bool may be read here because the waiter has finished writing it.
  EXPECT_TRUE(idle);
  EXPECT_TRUE(jobs.WaitEnded(0, 0));

  // Nothing was stopped: plain jobs and groups still run, and count.
  pool.AddJobGroup({jobs.Job(1)});
  ASSERT_TRUE(jobs.WaitStarted(2));
  EXPECT_FALSE(pool.WaitIdle(0)) << "a running group job is not waited for";
  pool.AddJob(jobs.Job(2));
  jobs.Release(1);
  jobs.Release(2);
  EXPECT_TRUE(pool.WaitIdle(kTestWaitMs));
  // The order is certain even though a group job may have a worker of its own: job 1 had started
  // before job 2 was queued.
  EXPECT_EQ(jobs.Order(), (std::vector<int>{0, 1, 2}));
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

TEST(ThreadPoolTest, WaitIdleAfterStopWaitsOnlyForTheRunningJob) {
  SharedPool pool(1, 0, 1, 1, kLongPeriod, 10);
  pool.Start();
  GatedJobs jobs(2);
  pool.AddJob(jobs.Job(0));
  ASSERT_TRUE(jobs.WaitStarted(1));
  pool.AddJob(jobs.Job(1));
  pool.Stop();
  // Job 1 was dropped by Stop, so job 0 alone keeps the pool from being idle.
  EXPECT_FALSE(pool.WaitIdle(0));
  jobs.Release(0);
  EXPECT_TRUE(pool.WaitIdle(kTestWaitMs));
  EXPECT_EQ(jobs.Order(), (std::vector<int>{0})) << "the dropped job ran";
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

TEST(ThreadPoolTest, APoolDestroyedBeforeItsManagerRunsLeavesNoThreadBehind) {
  // The manager's body is held until the pool is gone; every thread the pool
  // starts reports its end, so the test sees the last one finish.
  std::mutex lock;
  std::condition_variable changed;
  bool poolGone = false;
  int runningThreads = 0;
  auto starter = [&](std::function<void()> body) {
    std::lock_guard<std::mutex> guard(lock);
    // Counted before the thread exists. A worker started from the manager's body is thus counted
    // before the manager's own end is, and zero really means that no thread is left.
    ++runningThreads;
    return std::thread([&, body = std::move(body)] {
      {
        // The inner block gives the lock back before body runs. The body may start further threads
        // through starter, which takes the same lock and would otherwise deadlock.
        std::unique_lock<std::mutex> wait(lock);
        changed.wait(wait, [&] { return poolGone; });
      }
      body();
      // The notice is given under the lock, so the test cannot wake, return and destroy the
      // condition variable while this thread still uses it.
      std::lock_guard<std::mutex> guard(lock);
      --runningThreads;
      changed.notify_all();
    });
  };
  {
    // Destroyed at the end of the block without a Stop. The manager is still held at that point,
    // so a destructor that waited for it would hang.
    SharedPool pool(2, 2, 4, 4, kLongPeriod, 10, starter);
    pool.Start();
  }
  std::unique_lock<std::mutex> wait(lock);
  poolGone = true;
  changed.notify_all();
  // A worker started by the late manager would end joinable and end the
  // process when the pool's shared state is freed.
  EXPECT_TRUE(changed.wait_for(wait, std::chrono::seconds(30), [&] { return runningThreads == 0; }));
}

}  // namespace
}  // namespace Toveld
