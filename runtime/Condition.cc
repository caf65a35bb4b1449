/*
 * Counts the waiters and wakes them by semaphore units, with Broadcast held back until the count
 * reaches zero.
 */
#include "runtime/Condition.h"

namespace Toveld {

Condition::Condition() : semaphore_(0, 0x7FFFFFFF), broadcastDone_(EventReset::Auto) {}

bool Condition::Wait(Mutex& mutex, uint32_t timeoutMs) {
  {
    std::lock_guard lock(lock_);
    ++waiters_;
  }
  mutex.Unlock();
  const bool woken = semaphore_.Wait(timeoutMs);
  bool lastOfBroadcast;
  {
    std::lock_guard lock(lock_);
    --waiters_;
    // Waiters that timed out count too, or Broadcast could wait forever.
    lastOfBroadcast = broadcasting_ && waiters_ == 0;
  }
  // Set before taking the mutex: the broadcaster still holds it while it waits.
  if (lastOfBroadcast) broadcastDone_.Set();
  mutex.Lock();
  return !woken;
}

void Condition::Signal() {
  std::lock_guard lock(lock_);
  if (waiters_ > 0) semaphore_.Release(1);
}

void Condition::Broadcast() {
  {
    std::lock_guard lock(lock_);
    if (waiters_ < 1) return;
    broadcasting_ = true;
    semaphore_.Release(waiters_);
  }
  broadcastDone_.Wait();
  std::lock_guard lock(lock_);
  broadcasting_ = false;
}

}  // namespace Toveld
