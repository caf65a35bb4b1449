// Event: a Win32-style event, manual or automatic reset.
//
// A manual-reset event stays signalled from `Set` until `Reset` and lets every
// waiter through meanwhile. An automatic-reset event lets exactly one waiter
// through per `Set` and is unsignalled again as that waiter leaves; a `Set`
// with nobody waiting is kept for the next waiter. Setting a signalled event
// changes nothing.
//
// Thread-safety: every operation may be called from any thread. The object
// must outlive every call on it.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/sync/WaitTimeout.h"

namespace Toveld {

enum class EventReset { Manual, Auto };

class Event {
 public:
  explicit Event(EventReset reset, bool signalled = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();

  // Waits at most `timeoutMs` for the event to be signalled. True when it
  // was (an automatic-reset event is then unsignalled again), false when the
  // time ran out.
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex mutex_;
  std::condition_variable signalledCv_;
  const EventReset reset_;
  bool signalled_;
};

}  // namespace Toveld
