/*
 * Takes SIGTERM and SIGINT with sigwait on a detached thread, so the handler runs as ordinary
 * code, not in signal context.
 */
#include "server/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace Toveld {
namespace {

std::atomic<bool> blocked{false};
std::atomic<bool> waiterStarted{false};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  blocked = true;
}

void StartStopSignalWaiter(void (*onStop)()) {
  // `blocked` is tested first, so a call made too early does not use up the single start.
  if (!blocked || waiterStarted.exchange(true)) return;
  std::thread([onStop] {
    const sigset_t set = StopSignalSet();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) onStop();
    }
  }).detach();
}

}  // namespace Toveld
