/*
 * One mutex guards the count and flags, and one condition serves every waiter, so wakeups are
 * broadcasts and each waiter rechecks its own test.
 */
#include "runtime/UpgradableLock.h"

namespace Toveld {

void UpgradableLock::LockShared() {
  MutexGuard guard(mutex_);
  while (exclusive_ || upgrading_) changed_.Wait(mutex_);
  ++holders_;
}

void UpgradableLock::UnlockShared() {
  MutexGuard guard(mutex_);
  // The update holder may be waiting in Upgrade for the last shared holder.
  if (--holders_ == 1 && update_) changed_.Broadcast();
}

void UpgradableLock::LockUpdate() {
  MutexGuard guard(mutex_);
  while (exclusive_ || update_) changed_.Wait(mutex_);
  ++holders_;
  update_ = true;
}

void UpgradableLock::UnlockUpdate() {
  MutexGuard guard(mutex_);
  --holders_;
  update_ = false;
  exclusive_ = false;
  changed_.Broadcast();
}

void UpgradableLock::Upgrade() {
  MutexGuard guard(mutex_);
  // Set before the wait, so the count can only fall: with two readers, holders_ is 3 and must drop
  // to 1, the caller itself.
  upgrading_ = true;
  while (holders_ > 1) changed_.Wait(mutex_);
  upgrading_ = false;
  exclusive_ = true;
}

void UpgradableLock::Downgrade() {
  MutexGuard guard(mutex_);
  exclusive_ = false;
  changed_.Broadcast();
}

}  // namespace Toveld
