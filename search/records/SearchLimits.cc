#include "search/records/SearchLimits.h"

#include <algorithm>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

int64_t SearchHeapSize(int32_t start, int32_t count) {
  return std::max(kMinHeapSize, int64_t{start} + int64_t{count} + kHeapReserve);
}

int64_t SearchBytes(int64_t heapSize, int32_t passages, int32_t partitions) {
  const int64_t cells = int64_t{std::max(passages, 0)} + 1;
  const int64_t perHit = static_cast<int64_t>(sizeof(ScoredHit)) + cells * static_cast<int64_t>(sizeof(uint16_t));
  // heapSize comes from two 32-bit numbers, so neither product overflows.
  return std::max<int64_t>(heapSize, 0) * perHit * std::max(partitions, 1);
}

void CheckSearchSize(int64_t heapSize, int32_t passages, int32_t partitions) {
  const int64_t bytes = SearchBytes(heapSize, passages, partitions);
  if (bytes > kMaxSearchBytes) throw ServerRuntimeError(kErrorSearchTooLarge, bytes, kMaxSearchBytes);
}

void CheckQueryWordCount(size_t words) {
  if (words > static_cast<size_t>(kMaxQueryWords)) {
    throw ServerRuntimeError(kErrorTooManyQueryWords, static_cast<int32_t>(std::min<size_t>(words, INT32_MAX)),
                             kMaxQueryWords);
  }
}

}  // namespace Toveld
