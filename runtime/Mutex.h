// Mutex: the server's critical section, its scope guard, and the locked
// decrement the search uses to leave its admission count.
//
// A `Mutex` is re-entrant for the thread that holds it (each `Lock` needs its
// own `Unlock`) and excludes every other thread. Owners guard their own state
// with one; there is no global lock order beyond what the owners state.
//
// Thread-safety: `Lock` and `Unlock` may be called from any thread; `Unlock`
// only by the thread that holds the lock.
#pragma once

#include <cstdint>
#include <mutex>

namespace Toveld {

class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  virtual ~Mutex() = default;

  void Lock() { mutex_.lock(); }
  // REQUIRES: the calling thread holds the lock.
  void Unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a `Mutex` for its scope.
class MutexGuard {
 public:
  explicit MutexGuard(Mutex& mutex) : mutex_(&mutex) { mutex_->Lock(); }
  ~MutexGuard() { mutex_->Unlock(); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  Mutex* mutex_;
};

// Locks `mutex`, decrements `counter`, unlocks.
void DecrementUnderLock(Mutex& mutex, int32_t& counter);

}  // namespace Toveld
