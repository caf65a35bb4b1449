/*
 * Each test drives one lock from the test thread and from helper threads, and checks who may hold
 * it together: shared holders beside an update holder, but nobody beside an upgraded one. A helper
 * calls Arrive on its probe just before the lock call under test, and the test thread uses
 * WaitUntilBlocked to learn that the call is stuck before it releases anything. Events then order
 * the remaining steps, and the waits on them are bounded.
 */
#include "runtime/UpgradableLock.h"

#include <gtest/gtest.h>

#include "platform/sync/Event.h"
#include "tests/support/TestThread.h"
#include "tests/support/ThreadProbe.h"

namespace Toveld {
namespace {

TEST(UpgradableLockTest, SecondUpdateWaitsForUnlockUpdate) {
  UpgradableLock lock;
  lock.LockUpdate();
  lock.LockShared();  // shared holders enter beside the update holder
  ThreadProbe probe;
  TestThread second([&] {
    probe.Arrive();
    lock.LockUpdate();
    lock.UnlockUpdate();
  });
  ASSERT_TRUE(probe.WaitUntilBlocked());
  // With the shared hold gone, only the update hold can still keep the second thread out.
  lock.UnlockShared();
  EXPECT_FALSE(second.WaitDone(30));
  lock.UnlockUpdate();
  EXPECT_TRUE(second.WaitDone());
}

TEST(UpgradableLockTest, UpgradeWaitsForEverySharedHolderAndHoldsOffNewOnes) {
  UpgradableLock lock;
  Event releaseFirst(EventReset::Manual);
  Event releaseSecond(EventReset::Manual);
  Event bothIn(EventReset::Manual);
  int in = 0;
  Mutex inMutex;
  auto holder = [&](Event& release) {
    lock.LockShared();
    {
      // The guard makes the count exact, so bothIn is set by the second holder and the upgrade
      // below really faces two shared holds.
      MutexGuard guard(inMutex);
      if (++in == 2) bothIn.Set();
    }
    release.Wait();
    lock.UnlockShared();
  };
  TestThread first([&] { holder(releaseFirst); });
  TestThread second([&] { holder(releaseSecond); });
  ASSERT_TRUE(bothIn.Wait(kTestWaitMs));

  // The update hold is taken here but upgraded and released on the updater thread, so the lock
  // must not tie a hold to one thread.
  lock.LockUpdate();
  Event upgraded(EventReset::Manual);
  Event downgrade(EventReset::Manual);
  ThreadProbe upgradeProbe;
  TestThread updater([&] {
    upgradeProbe.Arrive();
    lock.Upgrade();
    upgraded.Set();
    downgrade.Wait();
    lock.Downgrade();
    lock.UnlockUpdate();
  });
  ASSERT_TRUE(upgradeProbe.WaitUntilBlocked());
  // One of two holders leaves first: an upgrade that woke at the first departure would set the
  // event here.
  releaseFirst.Set();
  ASSERT_TRUE(first.WaitDone());
  EXPECT_FALSE(upgraded.Wait(30)) << "upgraded beside a shared holder";
  releaseSecond.Set();
  ASSERT_TRUE(upgraded.Wait(kTestWaitMs));

  ThreadProbe sharedProbe;
  TestThread late([&] {
    sharedProbe.Arrive();
    lock.LockShared();
    lock.UnlockShared();
  });
  ASSERT_TRUE(sharedProbe.WaitUntilBlocked()) << "a shared holder entered an exclusive lock";
  downgrade.Set();
  EXPECT_TRUE(late.WaitDone());
  EXPECT_TRUE(updater.WaitDone());
}

// A reader that arrives while the update holder waits to upgrade waits
// too, so a stream of readers cannot keep the upgrade from ever happening.
TEST(UpgradableLockTest, PendingUpgradeHoldsOffNewSharedHolders) {
  UpgradableLock lock;
  lock.LockShared();  // the reader the upgrade waits for
  lock.LockUpdate();
  Event upgraded(EventReset::Manual);
  Event downgrade(EventReset::Manual);
  ThreadProbe upgradeProbe;
  TestThread updater([&] {
    upgradeProbe.Arrive();
    lock.Upgrade();
    upgraded.Set();
    downgrade.Wait();
    lock.Downgrade();
    lock.UnlockUpdate();
  });
  ASSERT_TRUE(upgradeProbe.WaitUntilBlocked());

  Event lateIn(EventReset::Manual);
  ThreadProbe lateProbe;
  TestThread late([&] {
    lateProbe.Arrive();
    lock.LockShared();
    lateIn.Set();
    lock.UnlockShared();
  });
  ASSERT_TRUE(lateProbe.WaitUntilBlocked()) << "a reader entered beside a pending upgrade";
  EXPECT_FALSE(lateIn.Wait(0));

  lock.UnlockShared();
  ASSERT_TRUE(upgraded.Wait(kTestWaitMs)) << "the upgrade waited for the newer reader";
  EXPECT_FALSE(lateIn.Wait(30)) << "a reader entered an exclusive hold";
  downgrade.Set();
  EXPECT_TRUE(late.WaitDone());
  EXPECT_TRUE(updater.WaitDone());
}

// Ending the update hold also ends an exclusive hold that was not
// downgraded, so the lock cannot stay closed for ever.
TEST(UpgradableLockTest, UnlockUpdateEndsAnUndowngradedUpgrade) {
  UpgradableLock lock;
  lock.LockUpdate();
  lock.Upgrade();
  lock.UnlockUpdate();
  // The shared attempt runs on its own thread so that a lock left closed fails the bounded wait
  // instead of blocking the test body.
  TestThread shared([&] {
    lock.LockShared();
    lock.UnlockShared();
  });
  EXPECT_TRUE(shared.WaitDone());
}

}  // namespace
}  // namespace Toveld
