// TestThread: a thread for tests whose end can be awaited with a limit.
//
// Tests of locks and pools must never hang: they wait for a thread with
// `WaitDone` (bounded) and check the answer. The destructor joins; a thread
// that is still blocked then means the code under test deadlocked, and the
// test program ends with a message rather than waiting for ever.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/sync/Event.h"

namespace Toveld {

// Limit of every bounded wait in the tests: long enough for a loaded machine
// running sanitizers, short enough to fail instead of hanging.
inline constexpr uint32_t kTestWaitMs = 20000;

class TestThread {
 public:
  explicit TestThread(std::function<void()> body);
  ~TestThread();
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

  // True once the body has returned (waits at most `timeoutMs`).
  bool WaitDone(uint32_t timeoutMs = kTestWaitMs);

 private:
  Event done_;
  std::thread thread_;
};

}  // namespace Toveld
