// AdaptiveMutex: a mutex for critical sections of a few instructions that
// several threads may enter at the same moment. A thread that finds it held
// spins a little before it sleeps, so that waiting out such a section costs
// no system call; a plain mutex puts the waiter to sleep at once, and its
// owner then pays a wake-up on leaving.
//
// Meets the standard Lockable requirements (std::lock_guard,
// std::unique_lock). Not re-entrant.
#pragma once

#include <pthread.h>

namespace Toveld {

class AdaptiveMutex {
 public:
  AdaptiveMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~AdaptiveMutex() { pthread_mutex_destroy(&mutex_); }
  AdaptiveMutex(const AdaptiveMutex&) = delete;
  AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

  void lock() { pthread_mutex_lock(&mutex_); }
  bool try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }
  // REQUIRES: the calling thread holds the lock.
  void unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
};

}  // namespace Toveld
