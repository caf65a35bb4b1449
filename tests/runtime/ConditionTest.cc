/*
 * Checks timed waits, single wake-ups and broadcasts of a condition used together with a mutex.
 * Wait is called with the mutex held, lets other threads take it meanwhile, and holds it again on
 * return; its result is true for a timeout and false for a wake-up. The tests with waiting threads
 * rely on a flag or count changed under that mutex to know when a signal can no longer come too
 * early.
 */
#include "runtime/Condition.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/Mutex.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

TEST(ConditionTest, WaitWithZeroTimeoutReturnsTrueAndHoldsTheMutexAgain) {
  Mutex mutex;
  Condition condition;
  mutex.Lock();
  EXPECT_TRUE(condition.Wait(mutex, 0));

  std::atomic<bool> entered{false};
  TestThread other([&] {
    MutexGuard guard(mutex);
    entered = true;
  });
  EXPECT_FALSE(other.WaitDone(30)) << "the mutex was not held after Wait";
  EXPECT_FALSE(entered);
  mutex.Unlock();
  EXPECT_TRUE(other.WaitDone());
  EXPECT_TRUE(entered);
}

TEST(ConditionTest, SignalWithNoWaiterIsLost) {
  Mutex mutex;
  Condition condition;
  MutexGuard guard(mutex);
  condition.Signal();
  condition.Broadcast();  // returns at once: nobody waits
  EXPECT_TRUE(condition.Wait(mutex, 30));
}

TEST(ConditionTest, SignalWakesAWaiter) {
  Mutex mutex;
  Condition condition;
  bool waiting = false;
  bool timedOut = true;
  TestThread waiter([&] {
    MutexGuard guard(mutex);
    waiting = true;
    timedOut = condition.Wait(mutex, kTestWaitMs);
  });
  // The waiter sets the flag under the mutex and gives the mutex up only inside Wait. Seeing the
  // flag true while holding the mutex therefore means that the waiter is already waiting, and the
  // signal cannot be lost.
  for (;;) {
    MutexGuard guard(mutex);
    if (waiting) {
      condition.Signal();
      break;
    }
    std::this_thread::yield();
  }
  ASSERT_TRUE(waiter.WaitDone());
  EXPECT_FALSE(timedOut);
}

TEST(ConditionTest, BroadcastWakesEveryWaiterAndNoLaterOne) {
  Mutex mutex;
  Condition condition;
  int waiting = 0;
  // -1 means the thread never got past Wait, 1 that it timed out, 0 that it was woken.
  std::array<int, 3> results{-1, -1, -1};
  std::vector<std::unique_ptr<TestThread>> waiters;
  for (size_t i = 0; i < results.size(); ++i) {
    waiters.push_back(std::make_unique<TestThread>([&, i] {
      MutexGuard guard(mutex);
      ++waiting;  // counted while the mutex is held, so the waiter is registered
      results[i] = condition.Wait(mutex, kTestWaitMs) ? 1 : 0;
    }));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestWaitMs);
  bool timedOut;
  for (;;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    MutexGuard guard(mutex);
    if (waiting < 3) {
      std::this_thread::yield();
      continue;
    }
    condition.Broadcast();
    // A fourth waiter that starts after the broadcast returned is not woken by
    // it: every unit it released has been taken by the three.
    timedOut = condition.Wait(mutex, 50);
    break;
  }
  EXPECT_TRUE(timedOut);
  for (auto& w : waiters) ASSERT_TRUE(w->WaitDone());
  EXPECT_EQ(results, (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace Toveld
