/*
 * The new thread sets an event once the body has returned, and both WaitDone and the destructor
 * wait on that event.
 */
#include "tests/support/TestThread.h"

#include <cstdio>
#include <cstdlib>

namespace Toveld {

// Manual reset keeps the event set after a successful WaitDone, so the destructor's own wait
// succeeds too.
TestThread::TestThread(std::function<void()> body) : done_(EventReset::Manual) {
  thread_ = std::thread([this, body = std::move(body)] {
    body();
    done_.Set();
  });
}

TestThread::~TestThread() {
  if (!done_.Wait(kTestWaitMs)) {
    std::fprintf(stderr, "a test thread is still blocked: deadlock\n");
    std::abort();
  }
  thread_.join();
}

bool TestThread::WaitDone(uint32_t timeoutMs) { return done_.Wait(timeoutMs); }

}  // namespace Toveld
