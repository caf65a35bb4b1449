#include "platform/sync/Semaphore.h"

namespace Toveld {

Semaphore::Semaphore(int32_t initial, int32_t maximum) : count_(initial), maximum_(maximum) {}

bool Semaphore::Release(int32_t count) {
  std::lock_guard lock(mutex_);
  if (count <= 0 || count > maximum_ - count_) return false;
  count_ += count;
  // Notified under the lock: a woken waiter may destroy the semaphore as soon
  // as it returns, so nothing here may touch it after the unlock.
  if (count == 1) {
    available_.notify_one();
  } else {
    available_.notify_all();
  }
  return true;
}

bool Semaphore::Wait(uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  if (!WaitFor(available_, lock, timeoutMs, [this] { return count_ > 0; })) return false;
  --count_;
  return true;
}

}  // namespace Toveld
