#include "search/SearchBarrier.h"

#include <exception>
#include <span>
#include <vector>

namespace Toveld {
namespace {

// REQUIRES: the barrier mutex held.
int32_t Present(SearchParameters& p) {
  int32_t present = *p.arrivals;
  const std::span<SearchParameters> records(&p - p.partitionNumber, static_cast<size_t>(p.partitionCount));
  for (const SearchParameters& r : records) {
    if (r.leftBarriers) ++present;
  }
  return present;
}

}  // namespace

void MeetAtBarrier(SearchParameters& p, const std::function<void()>& merge) {
  std::exception_ptr failure;
  {
    MutexGuard guard(*p.barrierMutex);
    ++*p.arrivals;
    if (p.partitionNumber != 0) {
      p.arrivalCondition->Signal();
      p.releaseCondition->Wait(*p.barrierMutex);
    } else {
      while (Present(p) != p.partitionCount) p.arrivalCondition->Wait(*p.barrierMutex);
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

void LeaveBarriers(SearchParameters& p) {
  MutexGuard guard(*p.barrierMutex);
  p.failed = true;
  p.hitCount = 0;
  p.candidates = 0;
  std::vector<int32_t>().swap(p.cooccurrenceCounts);
  p.largestProximity = 0.0;
  p.largestBestSentenceScore = 0.0;
  p.largestPassageScore = 0.0;
  p.largestTermScore = 0.0;
  p.allWordsCount = 0;
  p.leftBarriers = true;
  p.arrivalCondition->Signal();
}

}  // namespace Toveld
