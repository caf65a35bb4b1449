// The pools' lock: it excludes, and a waiter whose holder keeps it longer
// than the spin still gets it once it is released.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/SpinningMutex.h"

namespace Toveld {
namespace {

TEST(SpinningMutexStress, ThreadsMeetingOnItNeverOverlap) {
  SpinningMutex mutex;
  int64_t count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) {
        std::lock_guard lock(mutex);
        ++count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, 400000);
}

TEST(SpinningMutexStress, AWaiterOutlastingTheSpinGetsTheLockOnRelease) {
  SpinningMutex mutex;
  std::atomic<bool> released{false};
  bool sawRelease = false;
  mutex.lock();
  std::thread waiter([&] {
    std::lock_guard lock(mutex);
    sawRelease = released.load();
  });
  // Far longer than the spin: the waiter is asleep in the lock by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(mutex.try_lock());
  released = true;
  mutex.unlock();
  waiter.join();
  EXPECT_TRUE(sawRelease);
}

}  // namespace
}  // namespace Toveld
