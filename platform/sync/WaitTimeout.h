// WaitTimeout: millisecond time-outs as the waits of the locks and events take
// them.
//
// A time-out is an unsigned 32-bit number of milliseconds; `kInfinite` never
// passes. Waits measure against the monotonic clock, so changing the wall
// clock never shortens or lengthens one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Toveld {

// A time-out that never passes.
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// Waits on `cv` until `ready()` holds or `timeoutMs` has passed; returns the
// last value of `ready()`. REQUIRES: `lock` holds the mutex that guards what
// `ready` reads.
template <typename Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs,
             Ready ready) {
  if (timeoutMs == kInfinite) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace Toveld
