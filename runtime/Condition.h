// Condition: a condition variable over a `Mutex`, with a time-out in
// milliseconds.
//
// Waiters block on a semaphore; `Signal` releases one unit when somebody
// waits, `Broadcast` releases one per waiter and then waits until the last of
// them has woken, so a thread that starts waiting after a broadcast is never
// woken by it. A `Signal` or `Broadcast` with nobody waiting is lost.
//
// As with every condition variable, a wait can also end without a matching
// signal (a unit released for a waiter that timed out meanwhile goes to the
// next one), so callers wait in a loop on their own predicate.
//
// Thread-safety: callers hold the `Mutex` they pass to `Wait` when they call
// `Signal` or `Broadcast`; that is what orders a waiter's registration before
// the wake-up meant for it. The internal lock is held only for counter
// updates, never while blocking.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/sync/Event.h"
#include "platform/sync/Semaphore.h"
#include "platform/sync/WaitTimeout.h"
#include "runtime/Mutex.h"

namespace Toveld {

class Condition {
 public:
  Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // Leaves `mutex` (REQUIRES: held once by the caller), waits at most
  // `timeoutMs` for a wake-up, and takes `mutex` again before returning.
  // Returns false when woken by `Signal` or `Broadcast`, true when the time
  // ran out.
  bool Wait(Mutex& mutex, uint32_t timeoutMs = kInfinite);

  // Wakes one waiter, if any.
  void Signal();

  // Wakes every thread waiting now and returns once the last of them has
  // woken.
  void Broadcast();

 private:
  int32_t waiters_ = 0;
  std::mutex lock_;  // guards waiters_ and broadcasting_
  Semaphore semaphore_;
  Event broadcastDone_;  // set by the last thread a broadcast woke
  bool broadcasting_ = false;
};

}  // namespace Toveld
