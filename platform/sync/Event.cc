#include "platform/sync/Event.h"

namespace Toveld {

Event::Event(EventReset reset, bool signalled) : reset_(reset), signalled_(signalled) {}

void Event::Set() {
  std::lock_guard lock(mutex_);
  signalled_ = true;
  // Under the lock: a woken waiter may destroy the event once it returns.
  if (reset_ == EventReset::Manual) {
    signalledCv_.notify_all();
  } else {
    signalledCv_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!WaitFor(signalledCv_, lock, timeoutMs, [this] { return signalled_; })) return false;
  if (reset_ == EventReset::Auto) signalled_ = false;
  return true;
}

}  // namespace Toveld
