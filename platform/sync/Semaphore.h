// Semaphore: a counting semaphore with the behaviour of a Win32 semaphore.
//
// The count lies between 0 and the maximum given at construction. `Wait`
// takes one unit, blocking while the count is 0; `Release` adds units and
// wakes as many waiters. Used by `Condition` and `ReaderWriterLock`, whose
// algorithms rely on exactly these rules (a release with nobody waiting is
// kept in the count; a release past the maximum fails and changes nothing).
//
// Thread-safety: every operation may be called from any thread. The object
// must outlive every call on it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/sync/WaitTimeout.h"

namespace Toveld {

class Semaphore {
 public:
  // REQUIRES: 0 <= initial <= maximum, maximum > 0.
  Semaphore(int32_t initial, int32_t maximum);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds `count` units (REQUIRES: count > 0). Returns false, leaving the
  // count unchanged, when the count would pass the maximum.
  bool Release(int32_t count = 1);

  // Takes one unit, waiting at most `timeoutMs` for one. True when a unit was
  // taken, false when the time ran out.
  bool Wait(uint32_t timeoutMs = kInfinite);

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  int32_t count_;
  const int32_t maximum_;
};

}  // namespace Toveld
