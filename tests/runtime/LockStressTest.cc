// Stress of the locks and the condition: several threads take them in mixed
// ways while checking what each lock promises. The guarded data are plain
// (not atomic) so that ThreadSanitizer reports any access a lock failed to
// order. Short enough for the normal suite.
//
// Under ThreadSanitizer (these suites carry the CTest label "tsan"):
//   cmake -S . -B build-tsan -DTOVELD_TSAN=ON -DTOVELD_WERROR=ON
//   cmake --build build-tsan -j4 --target runtime_tests
//   ctest --test-dir build-tsan -L tsan --output-on-failure
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "runtime/Condition.h"
#include "runtime/Mutex.h"
#include "runtime/ReaderWriterLock.h"
#include "runtime/SharedExclusiveLock.h"
#include "runtime/UpgradableLock.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

constexpr int kThreads = 6;
constexpr int kRounds = 4000;

void RunThreads(const std::function<void(int thread, std::mt19937& random)>& body) {
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(std::make_unique<TestThread>([&body, t] {
      std::mt19937 random(static_cast<uint32_t>(t) * 7919u + 1u);
      body(t, random);
    }));
  }
  for (auto& thread : threads) ASSERT_TRUE(thread->WaitDone());
}

// Who is inside a lock, checked on every entry.
struct Occupancy {
  std::atomic<int> readers{0};
  std::atomic<int> writers{0};
  std::atomic<int> violations{0};

  void EnterRead() {
    ++readers;
    if (writers != 0) ++violations;
  }
  void LeaveRead() { --readers; }
  void EnterWrite() {
    if (++writers != 1 || readers != 0) ++violations;
  }
  void LeaveWrite() { --writers; }
};

TEST(LockStress, ReaderWriterLock) {
  ReaderWriterLock lock;
  Occupancy occupancy;
  int64_t total = 0;  // plain: written only under the write lock
  int64_t writes = 0;
  std::atomic<int64_t> expected{0};
  RunThreads([&](int, std::mt19937& random) {
    for (int round = 0; round < kRounds; ++round) {
      switch (random() % 4) {
        case 0: {  // read, sometimes re-entered
          ReadGuard guard(lock);
          occupancy.EnterRead();
          volatile int64_t seen = total;
          static_cast<void>(seen);
          if (random() % 2) {
            ReadGuard again(lock);
            seen = writes;
          }
          occupancy.LeaveRead();
          break;
        }
        case 1: {  // write, with a nested read of the holder
          WriteGuard guard(lock);
          occupancy.EnterWrite();
          ++total;
          {
            ReadGuard nested(lock);
            ++writes;
          }
          occupancy.LeaveWrite();
          expected += 1;
          break;
        }
        default: {  // write, then keep the lock as reads
          lock.WriteLock();
          occupancy.EnterWrite();
          ++total;
          ++writes;
          occupancy.LeaveWrite();
          expected += 1;
          lock.WriteToRead();
          occupancy.EnterRead();
          volatile int64_t seen = total;
          static_cast<void>(seen);
          occupancy.LeaveRead();
          lock.ReadUnlock();
          break;
        }
      }
    }
  });
  EXPECT_EQ(occupancy.violations, 0);
  EXPECT_EQ(total, expected.load());
  EXPECT_EQ(writes, expected.load());
}

TEST(LockStress, SharedExclusiveLock) {
  SharedExclusiveLock lock;
  Occupancy occupancy;
  int64_t total = 0;
  std::atomic<int64_t> expected{0};
  RunThreads([&](int, std::mt19937& random) {
    for (int round = 0; round < kRounds; ++round) {
      if (random() % 3 == 0) {
        lock.LockExclusive();
        occupancy.EnterWrite();
        ++total;
        occupancy.LeaveWrite();
        lock.UnlockExclusive();
        ++expected;
      } else {
        lock.LockShared();
        occupancy.EnterRead();
        volatile int64_t seen = total;
        static_cast<void>(seen);
        occupancy.LeaveRead();
        lock.UnlockShared();
      }
    }
  });
  EXPECT_EQ(occupancy.violations, 0);
  EXPECT_EQ(total, expected.load());
}

TEST(LockStress, UpgradableLock) {
  UpgradableLock lock;
  Occupancy occupancy;
  std::atomic<int> updaters{0};
  std::atomic<int> updaterViolations{0};
  int64_t total = 0;  // read under any hold, written only while exclusive
  std::atomic<int64_t> expected{0};
  RunThreads([&](int, std::mt19937& random) {
    for (int round = 0; round < kRounds; ++round) {
      if (random() % 3 == 0) {
        lock.LockUpdate();
        if (++updaters != 1) ++updaterViolations;
        const int64_t before = total;  // readable beside shared holders
        lock.Upgrade();
        occupancy.EnterWrite();
        total = before + 1;
        occupancy.LeaveWrite();
        lock.Downgrade();
        --updaters;
        lock.UnlockUpdate();
        ++expected;
      } else {
        lock.LockShared();
        occupancy.EnterRead();
        volatile int64_t seen = total;
        static_cast<void>(seen);
        occupancy.LeaveRead();
        lock.UnlockShared();
      }
    }
  });
  EXPECT_EQ(occupancy.violations, 0);
  EXPECT_EQ(updaterViolations, 0);
  EXPECT_EQ(total, expected.load());
}

// Producers and consumers of a bounded queue, woken by Signal, Broadcast and
// time-outs alike.
TEST(LockStress, Condition) {
  Mutex mutex;
  Condition notEmpty;
  Condition notFull;
  std::deque<int> queue;  // plain: only under the mutex
  constexpr size_t kCapacity = 4;
  constexpr int kProducers = kThreads / 2;
  int64_t consumedSum = 0;
  int consumedCount = 0;
  int producersLeft = kProducers;
  RunThreads([&](int thread, std::mt19937& random) {
    if (thread < kProducers) {
      for (int round = 0; round < kRounds; ++round) {
        MutexGuard guard(mutex);
        while (queue.size() == kCapacity) notFull.Wait(mutex, random() % 2 ? kInfinite : 1);
        queue.push_back(round);
        if (round % 5 == 0) {
          notEmpty.Broadcast();
        } else {
          notEmpty.Signal();
        }
      }
      MutexGuard guard(mutex);
      --producersLeft;
      notEmpty.Broadcast();
    } else {
      for (;;) {
        MutexGuard guard(mutex);
        while (queue.empty() && producersLeft > 0) notEmpty.Wait(mutex, random() % 2 ? kInfinite : 1);
        if (queue.empty()) return;
        consumedSum += queue.front();
        ++consumedCount;
        queue.pop_front();
        notFull.Signal();
      }
    }
  });
  EXPECT_EQ(consumedCount, kProducers * kRounds);
  EXPECT_EQ(consumedSum, int64_t{kProducers} * kRounds * (kRounds - 1) / 2);
}

}  // namespace
}  // namespace Toveld
