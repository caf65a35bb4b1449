/*
 * Builds the lock from two counters under one mutex, with a single condition whose waiters recheck
 * their counter after a broadcast.
 */
#include "runtime/SharedExclusiveLock.h"

namespace Toveld {

void SharedExclusiveLock::LockShared() {
  MutexGuard guard(mutex_);
  while (writers_ > 0) changed_.Wait(mutex_);
  ++holders_;
}

void SharedExclusiveLock::UnlockShared() {
  MutexGuard guard(mutex_);
  if (--holders_ == 0) changed_.Broadcast();
}

void SharedExclusiveLock::LockExclusive() {
  MutexGuard guard(mutex_);
  // Counted before waiting, so shared holders arriving from now on are held back.
  ++writers_;
  while (holders_ != 0) changed_.Wait(mutex_);
  ++holders_;
}

void SharedExclusiveLock::UnlockExclusive() {
  MutexGuard guard(mutex_);
  --holders_;
  --writers_;
  changed_.Broadcast();
}

}  // namespace Toveld
