#include "search/SearchAdmission.h"

#include <algorithm>

namespace Toveld {

SearchAdmission::Ticket SearchAdmission::Enter(const Limit& limit) {
  MutexGuard guard(mutex_);
  ++waiting_;
  while (running_ >= std::max(limit(), 1)) condition_.Wait(mutex_);
  --waiting_;
  ++running_;
  return Ticket(*this);
}

void SearchAdmission::LimitChanged() {
  MutexGuard guard(mutex_);
  condition_.Broadcast();
}

void SearchAdmission::Leave() {
  MutexGuard guard(mutex_);
  --running_;
  // Under the mutex, so that no waiter between its test and its wait
  // misses the wake-up.
  condition_.Signal();
}

int32_t SearchAdmission::Running() {
  MutexGuard guard(mutex_);
  return running_;
}

int32_t SearchAdmission::Waiting() {
  MutexGuard guard(mutex_);
  return waiting_;
}

}  // namespace Toveld
