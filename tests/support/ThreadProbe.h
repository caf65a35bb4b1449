// ThreadProbe: lets a test see that another thread is blocked in a call, or
// has ended.
//
// The probed thread calls `Arrive` right before the call that may block; the
// test calls `WaitUntilBlocked`, which reads the thread's state from
// /proc/self/task and returns once the thread has arrived and has been
// asleep for a while without waking. The probed call is the only thing the
// thread can sleep in after `Arrive`, so this tells, without fixed sleeps,
// that it waits for the lock. Linux only.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include "tests/support/TestThread.h"

namespace Toveld {

class ThreadProbe {
 public:
  // In the probed thread.
  void Arrive();

  // True once the probed thread has arrived and sleeps; false when that does
  // not happen within `timeoutMs` (or the thread has ended).
  bool WaitUntilBlocked(uint32_t timeoutMs = kTestWaitMs);

  // True once the probed thread has arrived and then ended (for threads
  // nobody can join).
  bool WaitUntilEnded(uint32_t timeoutMs = kTestWaitMs);

 private:
  std::atomic<pid_t> tid_{0};
};

}  // namespace Toveld
