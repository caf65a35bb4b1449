// UpgradableLock: a lock with shared holders and at most one update holder,
// who can make its hold exclusive for a while.
//
// Shared holders come and go beside the update holder. `Upgrade` keeps new
// shared holders out from the moment it is called, waits until the update
// holder is the only holder, and keeps them out until `Downgrade`; the
// update hold itself lasts until `UnlockUpdate`. Because new shared holders
// wait while an upgrade is pending, a stream of readers cannot starve the
// update holder. A partition uses it for its segment list: readers shared,
// every changing operation as the update holder, exclusive only while the
// list is swapped.
//
// Not re-entrant: a shared holder must not ask for the update hold, and the
// update holder must not take a shared hold.
//
// Thread-safety: every operation may be called from any thread.
#pragma once

#include <cstdint>

#include "runtime/Condition.h"
#include "runtime/Mutex.h"

namespace Toveld {

class UpgradableLock {
 public:
  UpgradableLock() = default;
  UpgradableLock(const UpgradableLock&) = delete;
  UpgradableLock& operator=(const UpgradableLock&) = delete;

  void LockShared();
  void UnlockShared();
  // Waits while another update holder exists or the lock is exclusive.
  void LockUpdate();
  // Ends the update hold; an exclusive hold the caller did not downgrade
  // ends with it.
  void UnlockUpdate();
  // REQUIRES: the caller holds the update hold. New shared holders wait
  // from now on; waits until every shared holder has left.
  void Upgrade();
  // REQUIRES: the caller upgraded. Lets shared holders in again.
  void Downgrade();

 private:
  Mutex mutex_;  // guards the fields below
  Condition changed_;
  int32_t holders_ = 0;     // every holder of any kind
  bool update_ = false;     // an update holder exists
  bool upgrading_ = false;  // the update holder waits in Upgrade
  bool exclusive_ = false;  // the update holder has upgraded
};

// Holds a shared hold for its scope.
class SharedHold {
 public:
  explicit SharedHold(UpgradableLock& lock) : lock_(&lock) { lock_->LockShared(); }
  ~SharedHold() { lock_->UnlockShared(); }
  SharedHold(const SharedHold&) = delete;
  SharedHold& operator=(const SharedHold&) = delete;

 private:
  UpgradableLock* lock_;
};

// Holds the update hold for its scope.
class UpdateHold {
 public:
  explicit UpdateHold(UpgradableLock& lock) : lock_(&lock) { lock_->LockUpdate(); }
  ~UpdateHold() { lock_->UnlockUpdate(); }
  UpdateHold(const UpdateHold&) = delete;
  UpdateHold& operator=(const UpdateHold&) = delete;

 private:
  UpgradableLock* lock_;
};

// Makes the update holder's hold exclusive for its scope. REQUIRES: the
// update hold.
class ExclusiveHold {
 public:
  explicit ExclusiveHold(UpgradableLock& lock) : lock_(&lock) { lock_->Upgrade(); }
  ~ExclusiveHold() { lock_->Downgrade(); }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

 private:
  UpgradableLock* lock_;
};

}  // namespace Toveld
