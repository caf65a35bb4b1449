/*
 * Checks the lock's order of entry with one thread that holds it and others that queue. A probe
 * shows that a thread is blocked before the next step, so arrival order is certain. The results
 * are plain variables, read under the lock or after the thread has ended.
 */
#include "runtime/SharedExclusiveLock.h"

#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/TestThread.h"
#include "tests/support/ThreadProbe.h"

namespace Toveld {
namespace {

TEST(SharedExclusiveLockTest, ExclusiveWaitsForSharedAndHoldsOffNewShared) {
  SharedExclusiveLock lock;
  lock.LockShared();
  lock.LockShared();
  // Each thread draws its number while it holds the lock, so the first one in gets 1.
  std::atomic<int> order{0};
  int exclusiveAt = 0;
  int sharedAt = 0;
  ThreadProbe exclusiveProbe;
  TestThread exclusive([&] {
    exclusiveProbe.Arrive();
    lock.LockExclusive();
    exclusiveAt = ++order;
    lock.UnlockExclusive();
  });
  ASSERT_TRUE(exclusiveProbe.WaitUntilBlocked());
  ThreadProbe sharedProbe;
  TestThread shared([&] {
    sharedProbe.Arrive();
    lock.LockShared();
    sharedAt = ++order;
    lock.UnlockShared();
  });
  ASSERT_TRUE(sharedProbe.WaitUntilBlocked()) << "a shared holder passed a waiting exclusive one";
  lock.UnlockShared();
  // One of the two shared holds is left, and it must be enough to keep the exclusive one out.
  EXPECT_FALSE(exclusive.WaitDone(30));
  lock.UnlockShared();
  ASSERT_TRUE(exclusive.WaitDone());
  ASSERT_TRUE(shared.WaitDone());
  EXPECT_EQ(exclusiveAt, 1);
  EXPECT_EQ(sharedAt, 2);
}

TEST(SharedExclusiveLockTest, ExclusiveHoldersTakeTurns) {
  SharedExclusiveLock lock;
  lock.LockExclusive();
  bool secondIn = false;
  ThreadProbe probe;
  TestThread second([&] {
    probe.Arrive();
    lock.LockExclusive();
    secondIn = true;
    lock.UnlockExclusive();
  });
  ASSERT_TRUE(probe.WaitUntilBlocked());
  // `secondIn` needs no atomic: the other thread sets it under the exclusive lock, which this
  // thread still holds here.
  EXPECT_FALSE(secondIn);
  lock.UnlockExclusive();
  ASSERT_TRUE(second.WaitDone());
  EXPECT_TRUE(secondIn);
}

}  // namespace
}  // namespace Toveld
