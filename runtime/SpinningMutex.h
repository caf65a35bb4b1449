// SpinningMutex: a mutex for critical sections of a few instructions that
// several threads often reach at the same moment (the memory pools: a
// search's partitions open their streams together). A thread that finds it
// held tries again after a pause that doubles each time, about a thousand
// pauses (some tens of microseconds) in all, and sleeps only then (when the
// holder has lost its processor). A sleeping waiter costs itself a wake-up
// and the holder a system call; the C library's adaptive mutex spins only
// as long as the waits it met before lasted, so a lock that is rarely
// contended sleeps at the first meeting. The doubling keeps many waiters
// from taking the lock's cache line from its holder again and again.
//
// Meets the standard Lockable requirements (std::lock_guard,
// std::unique_lock). Not re-entrant.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "runtime/SpinPause.h"

namespace Toveld {

class SpinningMutex {
 public:
  SpinningMutex() = default;
  ~SpinningMutex() { pthread_mutex_destroy(&mutex_); }
  SpinningMutex(const SpinningMutex&) = delete;
  SpinningMutex& operator=(const SpinningMutex&) = delete;

  void lock() {
    for (int32_t pauses = 1; pauses <= kMaxPauses; pauses *= 2) {
      if (try_lock()) return;
      for (int32_t i = 0; i < pauses; ++i) SpinPause();
    }
    pthread_mutex_lock(&mutex_);
  }
  bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
  // REQUIRES: the calling thread holds the lock.
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  // The longest pause between two tries, in pause rounds.
  static constexpr int32_t kMaxPauses = 512;

  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

}  // namespace Toveld
