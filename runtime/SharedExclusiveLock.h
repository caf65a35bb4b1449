// SharedExclusiveLock: a lock held by many threads shared or by one
// exclusively, preferring the exclusive side.
//
// Once a thread asks for the exclusive hold, new shared holders wait until
// every exclusive holder and waiter is gone; the asking thread waits for the
// shared holders inside to leave. Not re-entrant.
//
// Thread-safety: every operation may be called from any thread. A hold may
// be released by another thread than the one that took it (the index
// manager's add gate is taken by the adding thread and released by the add
// job).
#pragma once

#include <cstdint>

#include "runtime/Condition.h"
#include "runtime/Mutex.h"

namespace Toveld {

class SharedExclusiveLock {
 public:
  SharedExclusiveLock() = default;
  SharedExclusiveLock(const SharedExclusiveLock&) = delete;
  SharedExclusiveLock& operator=(const SharedExclusiveLock&) = delete;

  void LockShared();
  void UnlockShared();
  void LockExclusive();
  void UnlockExclusive();

 private:
  Mutex mutex_;  // guards the counters
  Condition changed_;
  int32_t holders_ = 0;  // shared holders, or 1 for the exclusive holder
  int32_t writers_ = 0;  // exclusive holder plus exclusive waiters
};

// Holds the exclusive hold for its scope.
class ExclusiveGuard {
 public:
  explicit ExclusiveGuard(SharedExclusiveLock& lock) : lock_(&lock) { lock_->LockExclusive(); }
  ~ExclusiveGuard() { lock_->UnlockExclusive(); }
  ExclusiveGuard(const ExclusiveGuard&) = delete;
  ExclusiveGuard& operator=(const ExclusiveGuard&) = delete;

 private:
  SharedExclusiveLock* lock_;
};

}  // namespace Toveld
