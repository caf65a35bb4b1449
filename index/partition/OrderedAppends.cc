#include "index/partition/OrderedAppends.h"

#include <exception>
#include <utility>

namespace Toveld {

uint64_t OrderedAppends::Reserve() {
  MutexGuard guard(lock_);
  return nextReserved_++;
}

void OrderedAppends::Complete(uint64_t place, Ref<Segment> segment, const Append& append) {
  std::exception_ptr first;
  {
    MutexGuard guard(lock_);
    ready_.emplace(place, std::move(segment));
    if (appending_) return;
    appending_ = true;
    // Checked under the lock before the role is given up, so that a result
    // left meanwhile is never stranded.
    while (!ready_.empty() && ready_.begin()->first == nextAppended_) {
      Ref<Segment> next = std::move(ready_.begin()->second);
      ready_.erase(ready_.begin());
      ++nextAppended_;
      lock_.Unlock();
      try {
        append(std::move(next));
      } catch (...) {
        if (!first) first = std::current_exception();
      }
      lock_.Lock();
    }
    appending_ = false;
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace Toveld
