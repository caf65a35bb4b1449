// PendingJobs: counts the jobs that still hold on to an object, so that the
// object can wait for them before it goes.
//
// A job takes a token (Take) and keeps it in whatever it holds until it is
// done with the object (its work's or its fallback's captures); the count
// drops when the last copy of the token goes. WaitNone returns once every
// token has gone. Thread-safety: every operation may be called from any
// thread; a token's release touches the counter last, so the owner may be
// destroyed as soon as WaitNone returns.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Condition.h"
#include "runtime/Mutex.h"

namespace Toveld {

class PendingJobs {
 public:
  PendingJobs() = default;
  PendingJobs(const PendingJobs&) = delete;
  PendingJobs& operator=(const PendingJobs&) = delete;

  class Token {
   public:
    explicit Token(PendingJobs& jobs) : jobs_(jobs) {
      MutexGuard guard(jobs_.lock_);
      ++jobs_.count_;
    }
    ~Token() {
      MutexGuard guard(jobs_.lock_);
      if (--jobs_.count_ == 0) jobs_.none_.Broadcast();
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

   private:
    PendingJobs& jobs_;
  };

  std::shared_ptr<Token> Take() { return std::make_shared<Token>(*this); }

  void WaitNone() {
    MutexGuard guard(lock_);
    while (count_ != 0) none_.Wait(lock_);
  }

 private:
  Mutex lock_;
  Condition none_;
  int32_t count_ = 0;
};

}  // namespace Toveld
