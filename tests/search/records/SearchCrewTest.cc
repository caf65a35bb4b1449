// The crew of one search: every task of a step runs exactly once, inside
// its step, with the crew maker's log; errors reach the caller; and the
// caller never depends on a helper being given a thread.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ThreadPoolThread.h"
#include "search/records/SearchCrew.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld::Testing {
namespace {

// A started pool of up to eight workers, stopped at the end.
struct RunningPool {
  RunningPool() { pool.Start(); }
  ~RunningPool() {
    pool.Stop();
    EXPECT_TRUE(pool.WaitStopped(60000));
  }

  SharedThreadPool pool{0, 0, 8, 8, 1000, 5};
};

// A pool whose threads start only once released.
struct HeldPool {
  HeldPool()
      : released(release.get_future().share()),
        pool(0, 0, 4, 0, 1000, 5, [held = released](std::function<void()> body) {
          return std::thread([held, body = std::move(body)] {
            held.wait();
            body();
          });
        }) {
    pool.Start();
  }
  ~HeldPool() {
    release.set_value();
    pool.Stop();
    pool.WaitStopped(60000);
  }

  std::promise<void> release;
  std::shared_future<void> released;
  SharedThreadPool pool;
};

// Each task writes its step's number into its slot; the caller checks every
// slot after the step. A task taken from another step, run twice or left
// running after its step ended shows as a wrong number or count.
TEST(SearchCrewStress, ManyStepsInARowRunEachTaskOnceInItsStep) {
  RunningPool running;
  SharedThreadPool& pool = running.pool;
  constexpr int32_t kSteps = 2000;
  std::vector<std::atomic<int32_t>> slots(7);
  std::vector<std::atomic<int32_t>> runs(7);
  int32_t wrong = 0;
  {
    SearchCrew crew(&pool, 3);
    for (int32_t step = 1; step <= kSteps; ++step) {
      const size_t count = 1 + static_cast<size_t>(step) % slots.size();
      crew.Run(count, [&](size_t i) {
        slots[i].store(step, std::memory_order_relaxed);
        runs[i].fetch_add(1, std::memory_order_relaxed);
      });
      for (size_t i = 0; i < count; ++i) {
        if (slots[i].load(std::memory_order_relaxed) != step) ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  int64_t total = 0;
  for (const std::atomic<int32_t>& r : runs) total += r.load();
  int64_t expected = 0;
  for (int32_t step = 1; step <= kSteps; ++step) expected += 1 + step % static_cast<int32_t>(slots.size());
  EXPECT_EQ(total, expected);
}

// Crews made one after another on two threads at once, served by the same
// helpers: each task still runs in its own crew's step.
TEST(SearchCrewStress, HelpersPassFromCrewToCrew) {
  RunningPool running;
  SharedThreadPool& pool = running.pool;
  std::atomic<int32_t> wrong{0};
  const auto searches = [&](int32_t owner) {
    std::vector<std::atomic<int32_t>> slots(4);
    for (int32_t crewNumber = 1; crewNumber <= 300; ++crewNumber) {
      SearchCrew crew(&pool, 3);
      for (int32_t step = 0; step < 3; ++step) {
        const int32_t mark = (owner * 1000 + crewNumber) * 10 + step;
        crew.Run(slots.size(), [&](size_t i) { slots[i].store(mark, std::memory_order_relaxed); });
        for (const std::atomic<int32_t>& slot : slots) {
          if (slot.load(std::memory_order_relaxed) != mark) ++wrong;
        }
      }
    }
  };
  std::thread other(searches, 1);
  searches(2);
  other.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(SearchCrewStress, TasksRunOnHelpersWithTheMakersLog) {
  RunningPool running;
  SharedThreadPool& pool = running.pool;
  CapturingLogSink sink;
  LogSinkScope scope(&sink);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  int32_t otherSinks = 0;
  {
    SearchCrew crew(&pool, 3);
    // Tasks long enough for the helpers to wake and take some.
    for (int32_t step = 0; step < 50 && threads.size() < 2; ++step) {
      crew.Run(4, [&](size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
        if (GetThreadLogSink() != &sink) ++otherSinks;
      });
    }
  }
  EXPECT_GE(threads.size(), 2u);
  EXPECT_EQ(otherSinks, 0);
}

// The caller's partition stays on the caller's thread, whatever the
// helpers' numbers pick: they are awake and racing for the tasks here
// (each task lasts long enough for them to take some).
TEST(SearchCrewStress, TheCallerAlwaysRunsTheFirstTask) {
  RunningPool running;
  SharedThreadPool& pool = running.pool;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int32_t> elsewhere{0};
  std::atomic<int32_t> onHelpers{0};
  {
    SearchCrew crew(&pool, 3);
    for (int32_t step = 0; step < 1000; ++step) {
      crew.Run(2 + static_cast<size_t>(step) % 3, [&](size_t i) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
        if (std::this_thread::get_id() == caller) return;
        onHelpers.fetch_add(1, std::memory_order_relaxed);
        if (i == 0) elsewhere.fetch_add(1, std::memory_order_relaxed);
      });
    }
  }
  EXPECT_EQ(elsewhere.load(), 0);
  // Otherwise the helpers never raced the caller at all.
  if (onHelpers.load() == 0) GTEST_SKIP() << "no helper took a task";
}

TEST(SearchCrewTest, EveryTaskRunsAndTheLowestFailingTasksErrorPasses) {
  RunningPool running;
  SharedThreadPool& pool = running.pool;
  HeldPool held;
  struct Case {
    const char* name;
    SharedThreadPool* pool;
    int32_t helpers;
  };
  for (const Case& c : {Case{"helpers", &pool, 3}, Case{"no pool", nullptr, 3}, Case{"no helper", &pool, 0},
                        Case{"helpers never started", &held.pool, 3}}) {
    SCOPED_TRACE(c.name);
    SearchCrew crew(c.pool, c.helpers);
    std::vector<std::atomic<int32_t>> runs(9);
    try {
      crew.Run(runs.size(), [&](size_t i) {
        runs[i].fetch_add(1);
        if (i == 6 || i == 2) throw std::runtime_error("task " + std::to_string(i));
      });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "task 2");
    }
    for (const std::atomic<int32_t>& r : runs) EXPECT_EQ(r.load(), 1);
    // The crew serves the next step after a failed one.
    std::atomic<int32_t> ran{0};
    crew.Run(5, [&](size_t) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 5);
    crew.Run(0, [&](size_t) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 5);
  }
}

// Helpers that start only after their crew is gone linger without touching
// it (under the address sanitizer a use of the freed crew fails the test).
TEST(SearchCrewTest, HelpersStartingAfterTheCrewIsGoneNeverTouchIt) {
  HeldPool held;
  std::thread::id caller = std::this_thread::get_id();
  int32_t elsewhere = 0;
  {
    SearchCrew crew(&held.pool, 3);
    crew.Run(4, [&](size_t) {
      if (std::this_thread::get_id() != caller) ++elsewhere;
    });
  }
  EXPECT_EQ(elsewhere, 0);
}

// Waits until `flag` is set; false when that takes longer than anything in
// these tests should (a hung crew then fails the test instead of the run).
bool WaitFor(const std::atomic<bool>& flag) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

// A pool of one worker: at most one helper.
struct OneWorkerPool {
  OneWorkerPool() { pool.Start(); }
  ~OneWorkerPool() {
    pool.Stop();
    EXPECT_TRUE(pool.WaitStopped(60000));
  }

  SharedThreadPool pool{1, 1, 1, 1, 1000, 5};
};

// A live crew between steps keeps no worker of the pool: its helpers go back
// once no step has come for a short while.
TEST(SearchCrewTest, ACrewBetweenStepsHoldsNoWorker) {
  RunningPool running;
  SharedThreadPool& pool = running.pool;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> onHelper{false};
  SearchCrew crew(&pool, 3);
  for (int32_t step = 0; step < 200 && !onHelper.load(); ++step) {
    crew.Run(4, [&](size_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (std::this_thread::get_id() != caller) onHelper = true;
    });
  }
  ASSERT_TRUE(onHelper.load()) << "no helper took a task";
  EXPECT_TRUE(pool.WaitIdle(30000));
}

// A caller whose step waits for a task running on the pool's only worker
// runs the tasks of another crew's step meanwhile: here nobody else could,
// and that crew's first task waits for them.
TEST(SearchCrewTest, ACallerWaitingForItsStepServesOtherCrews) {
  OneWorkerPool one;
  std::atomic<bool> onWorker{false};
  std::atomic<bool> otherPosted{false};
  std::atomic<bool> otherServed{false};
  std::atomic<bool> otherEnded{false};
  std::atomic<bool> gaveUp{false};
  std::atomic<int32_t> servedByFirstCaller{0};
  std::thread::id firstCaller;
  std::thread first([&] {
    firstCaller = std::this_thread::get_id();
    SearchCrew crew(&one.pool, 1);
    crew.Run(2, [&](size_t i) {
      if (i == 0) {
        // The other crew's step is posted before this caller waits.
        if (!WaitFor(otherPosted)) gaveUp = true;
        return;
      }
      onWorker = true;
      if (!WaitFor(otherEnded)) gaveUp = true;
    });
  });
  ASSERT_TRUE(WaitFor(onWorker));
  {
    SearchCrew crew(&one.pool, 2);
    std::atomic<int32_t> served{0};
    crew.Run(3, [&](size_t i) {
      if (i == 0) {
        otherPosted = true;
        if (!WaitFor(otherServed)) gaveUp = true;
        return;
      }
      if (std::this_thread::get_id() == firstCaller) servedByFirstCaller.fetch_add(1);
      if (served.fetch_add(1) + 1 == 2) otherServed = true;
    });
  }
  otherEnded = true;
  first.join();
  EXPECT_FALSE(gaveUp.load());
  EXPECT_EQ(servedByFirstCaller.load(), 2);
}

// A search stepping without pause keeps no helper on the pool's only worker
// for good: a job queued meanwhile runs while the search goes on.
TEST(SearchCrewTest, SearchesUnderLoadLeaveThePoolToItsOtherJobs) {
  OneWorkerPool one;
  struct FlagJob final : ThreadInfoImplBase {
    explicit FlagJob(std::atomic<bool>& ran) : ran(ran) {}
    void Run() override { ran = true; }
    std::atomic<bool>& ran;
  };
  std::atomic<bool> ran{false};
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  SearchCrew crew(&one.pool, 1);
  bool queued = false;
  while (!ran.load() && std::chrono::steady_clock::now() < giveUp) {
    crew.Run(2, [](size_t) { std::this_thread::sleep_for(std::chrono::microseconds(100)); });
    if (!queued) one.pool.AddJob(Ref<ThreadInfoImplBase>(new FlagJob(ran)));
    queued = true;
  }
  EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace Toveld::Testing
