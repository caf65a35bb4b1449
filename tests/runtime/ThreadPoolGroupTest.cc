// Job groups: jobs that wait for other jobs never deadlock the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/ThreadPool.h"
#include "tests/runtime/GatedJobs.h"

namespace Toveld {
namespace {

constexpr uint32_t kGroupTrimPeriod = 600000;

// The partitions of one search: every job waits at the barrier until all
// have arrived (bounded, so a failure shows as a count instead of a hang).
class Search {
 public:
  explicit Search(int partitions) : partitions_(partitions) {
    for (int i = 0; i < partitions; ++i) jobs_.push_back(MakeThreadInfo(this, &Search::Partition, i));
  }
  std::vector<Ref<ThreadInfoImplBase>> Jobs() const { return jobs_; }
  bool WaitEnded() {
    for (auto& job : jobs_) {
      if (!job->event.Wait(kTestWaitMs)) return false;
    }
    return true;
  }
  int Passed() {
    std::lock_guard lock(mutex_);
    return passed_;
  }

 private:
  void Partition(int) {
    std::unique_lock lock(mutex_);
    ++arrived_;
    allArrived_.notify_all();
    if (allArrived_.wait_for(lock, Ms(kTestWaitMs), [&] { return arrived_ == partitions_; })) ++passed_;
  }

  const int partitions_;
  std::mutex mutex_;
  std::condition_variable allArrived_;
  int arrived_ = 0;
  int passed_ = 0;
  std::vector<Ref<ThreadInfoImplBase>> jobs_;
};

TEST(ThreadPoolGroupTest, SearchesMeetingAtBarriersRunBesideAFullPool) {
  constexpr uint32_t kMax = 2;
  SharedPool pool(0, 0, kMax, kMax, kGroupTrimPeriod, 20);
  pool.Start();
  GatedJobs plain(3);  // two occupy every worker, one waits in the queue
  for (int i = 0; i < 3; ++i) pool.AddJob(plain.Job(i));
  ASSERT_TRUE(plain.WaitStarted(kMax));

  Search first(3);
  Search second(3);
  pool.AddJobGroup(first.Jobs());
  pool.AddJobGroup(second.Jobs());
  ASSERT_TRUE(first.WaitEnded());
  ASSERT_TRUE(second.WaitEnded());
  EXPECT_EQ(first.Passed(), 3);
  EXPECT_EQ(second.Passed(), 3);
  EXPECT_EQ(plain.Order().size(), kMax) << "a group took a plain job's turn";

  // The workers started for the groups end with their jobs.
  EXPECT_EQ(WaitForThreadCountAtMost(pool, kMax), kMax);
  plain.ReleaseAll();
  EXPECT_TRUE(plain.WaitAllEnded());
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

// A background flush: a job that queues one plain job per partition and
// waits for them, queued itself as a group of one.
class Flush {
 public:
  Flush(SharedPool& pool, GatedJobs& partitions, int first) : pool_(pool), partitions_(partitions), first_(first) {
    job_ = MakeThreadInfo(this, &Flush::Run);
  }
  const Ref<ThreadInfoImplBase>& Job() const { return job_; }
  bool succeeded = false;

 private:
  void Run() {
    for (int i = first_; i < first_ + 2; ++i) pool_.AddJob(partitions_.Job(i));
    succeeded = partitions_.WaitEnded(first_) && partitions_.WaitEnded(first_ + 1);
  }

  SharedPool& pool_;
  GatedJobs& partitions_;
  const int first_;
  Ref<ThreadInfoImplBase> job_;
};

TEST(ThreadPoolGroupTest, GroupJobsMayWaitForPlainJobsTheyQueue) {
  SharedPool pool(0, 0, 1, 1, kGroupTrimPeriod, 10);  // one plain worker at most
  pool.Start();
  GatedJobs partitions(6);
  partitions.ReleaseAll();
  std::vector<std::unique_ptr<Flush>> flushes;
  for (int f = 0; f < 3; ++f) {
    flushes.push_back(std::make_unique<Flush>(pool, partitions, 2 * f));
    pool.AddJobGroup({flushes.back()->Job()});
  }
  for (auto& flush : flushes) {
    ASSERT_TRUE(flush->Job()->event.Wait(kTestWaitMs));
    EXPECT_TRUE(flush->succeeded);
  }
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

// Several callers queue groups at once onto idle workers, which are woken
// once the pool's lock is free: every job of every group starts (a lost
// wake-up leaves a partition waiting at its barrier).
TEST(ThreadPoolGroupStress, GroupsQueuedAtOnceFromSeveralThreadsAllStart) {
  SharedPool pool(6, 0, 6, 6, kGroupTrimPeriod, 10);
  pool.Start();
  constexpr int kCallers = 3;
  constexpr int kSearches = 60;
  std::atomic<int> passed{0};
  std::atomic<int> ended{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      for (int i = 0; i < kSearches; ++i) {
        Search search(2);
        pool.AddJobGroup(search.Jobs());
        if (search.WaitEnded()) ++ended;
        passed += search.Passed();
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(ended.load(), kCallers * kSearches);
  EXPECT_EQ(passed.load(), 2 * kCallers * kSearches);
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

TEST(ThreadPoolGroupTest, GroupsTakeIdleWorkersFirstAndStartTheRest) {
  SharedPool pool(3, 0, 3, 3, kGroupTrimPeriod, 10);
  pool.Start();
  for (uint32_t ms = 0; pool.GetThreadCount() < 3 && ms < kTestWaitMs; ++ms) std::this_thread::sleep_for(Ms(1));
  ASSERT_EQ(pool.GetThreadCount(), 3u);
  GatedJobs group(5);
  std::vector<Ref<ThreadInfoImplBase>> jobs;
  for (int i = 0; i < 5; ++i) jobs.push_back(group.Job(i));
  pool.AddJobGroup(jobs);
  ASSERT_TRUE(group.WaitStarted(5));
  EXPECT_EQ(pool.GetThreadCount(), 5u) << "three idle workers plus two new ones";
  group.ReleaseAll();
  EXPECT_TRUE(group.WaitAllEnded());
  EXPECT_EQ(WaitForThreadCountAtMost(pool, 3), 3u);
  pool.Stop();
  EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
}

// A group whose workers cannot all be started runs no job: the caller gets
// the failure, every job of the group is dropped (its waiter wakes), and the
// pool goes on.
TEST(ThreadPoolGroupTest, AGroupWithoutThreadsForAllItsJobsFailsAndDropsThem) {
  struct Case {
    uint32_t idleWorkers;
    int startsGranted;  // worker starts that succeed before they fail
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idleWorkers);
    std::atomic<int> startsLeft{1000};
    SharedPool pool(c.idleWorkers, 0, 4, 4, kGroupTrimPeriod, 10, [&startsLeft](std::function<void()> body) {
      if (startsLeft-- <= 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(body));
    });
    pool.Start();
    for (uint32_t ms = 0; pool.GetThreadCount() < c.idleWorkers && ms < kTestWaitMs; ++ms) {
      std::this_thread::sleep_for(Ms(1));
    }
    ASSERT_EQ(pool.GetThreadCount(), c.idleWorkers);

    startsLeft = c.startsGranted;
    GatedJobs group(3);
    group.ReleaseAll();
    std::vector<Ref<ThreadInfoImplBase>> jobs;
    for (int i = 0; i < 3; ++i) jobs.push_back(group.Job(i));
    EXPECT_THROW(pool.AddJobGroup(jobs), std::system_error);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(group.WaitEnded(i, 0)) << "job " << i << " was not dropped";
    EXPECT_TRUE(group.Order().empty()) << "a job of the failed group ran";

    // With threads to be had again, the next group runs whole.
    startsLeft = 1000;
    GatedJobs next(3);
    next.ReleaseAll();
    std::vector<Ref<ThreadInfoImplBase>> nextJobs;
    for (int i = 0; i < 3; ++i) nextJobs.push_back(next.Job(i));
    pool.AddJobGroup(nextJobs);
    EXPECT_TRUE(next.WaitAllEnded());
    EXPECT_EQ(next.Order().size(), 3u);
    pool.Stop();
    EXPECT_TRUE(pool.WaitStopped(kTestWaitMs));
  }
}

}  // namespace
}  // namespace Toveld
