/*
 * Judges a thread from outside by polling its entries under /proc/self/task, found by the kernel
 * thread id that Arrive stores. Both waits poll about once a millisecond until a steady-clock
 * deadline, which changes of the wall clock do not move.
 */
#include "tests/support/ThreadProbe.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace Toveld {
namespace {

struct TaskState {
  bool exists = false;
  char state = '?';
  long voluntarySwitches = -1;
};

// Leaves `exists` false when the stat line cannot be read or is too short, which the callers take
// as an ended thread.
TaskState ReadTask(pid_t tid) {
  TaskState t;
  const std::string dir = "/proc/self/task/" + std::to_string(tid) + "/";
  std::ifstream stat(dir + "stat");
  std::string line;
  if (!std::getline(stat, line)) return t;
  // "tid (name) S ..."; the name may hold spaces and parentheses.
  const size_t close = line.rfind(')');
  // In "12 (a) S 1" the parenthesis is at index 5 and the state letter at 7.
  if (close == std::string::npos || close + 2 >= line.size()) return t;
  t.state = line[close + 2];
  std::ifstream status(dir + "status");
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      std::istringstream(line.substr(line.find(':') + 1)) >> t.voluntarySwitches;
    }
  }
  t.exists = true;
  return t;
}

}  // namespace

void ThreadProbe::Arrive() { tid_.store(static_cast<pid_t>(gettid())); }

bool ThreadProbe::WaitUntilBlocked(uint32_t timeoutMs) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
  while (steady_clock::now() < deadline) {
    const pid_t tid = tid_.load();
    // 0 means that the thread has not arrived yet.
    if (tid != 0) {
      const TaskState first = ReadTask(tid);
      // An ended thread can no longer block, so there is no point in waiting for the deadline.
      if (!first.exists) return false;
      if (first.state == 'S') {
        // Still asleep in the same sleep a little later: it is blocked, not
        // passing through a brief contention.
        std::this_thread::sleep_for(milliseconds(3));
        const TaskState second = ReadTask(tid);
        // A thread that woke and fell asleep again also shows 'S', but its count of voluntary
        // switches has grown.
        if (second.exists && second.state == 'S' && second.voluntarySwitches == first.voluntarySwitches) {
          return true;
        }
        continue;
      }
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

bool ThreadProbe::WaitUntilEnded(uint32_t timeoutMs) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
  while (steady_clock::now() < deadline) {
    const pid_t tid = tid_.load();
    // The id must be checked first: there is no task 0, so a thread that has not arrived would
    // look ended.
    if (tid != 0 && !ReadTask(tid).exists) return true;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return false;
}

}  // namespace Toveld
