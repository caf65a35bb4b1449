#include "search/SearchBarrier.h"

#include <exception>

namespace Toveld {

void MeetAtBarrier(SearchParameters& p, const std::function<void()>& merge) {
  std::exception_ptr failure;
  {
    MutexGuard guard(*p.barrierMutex);
    ++*p.arrivals;
    if (p.partitionNumber != 0) {
      p.arrivalCondition->Signal();
      p.releaseCondition->Wait(*p.barrierMutex);
    } else {
      while (*p.arrivals != p.partitionCount) p.arrivalCondition->Wait(*p.barrierMutex);
      try {
        merge();
      } catch (...) {
        failure = std::current_exception();
      }
      p.releaseCondition->Broadcast();
      *p.arrivals = 0;
    }
  }
  ++p.barriersPassed;
  if (failure) std::rethrow_exception(failure);
}

}  // namespace Toveld
