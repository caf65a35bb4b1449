// Thread: work that runs on an operating-system thread of its own.
//
// A subclass implements `Run`; `Start` runs it on a new thread with the given
// argument. The thread catches whatever `Run` throws (writing it to the
// general log) and ends; nothing waits for it or joins it. One object may be
// started several times, and destroying it does not wait for its threads:
// the owner keeps it (and whatever the argument points to) alive until they
// have ended.
#pragma once

namespace Toveld {

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread() = default;

  virtual void Run(void* argument) = 0;

  // Starts a thread that calls Run(argument). False when no thread could be
  // started (nothing runs then).
  bool Start(void* argument);
};

}  // namespace Toveld
