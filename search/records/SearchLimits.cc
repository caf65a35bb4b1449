#include "search/records/SearchLimits.h"

#include <algorithm>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "search/records/SearchRecords.h"

namespace Toveld {
namespace {

// Raises `code` with the count (at most the largest 32-bit number) and the
// bound when the count exceeds the bound.
void CheckCount(int32_t code, size_t count, int32_t bound) {
  if (count > static_cast<size_t>(bound)) {
    throw ServerRuntimeError(code, static_cast<int32_t>(std::min<size_t>(count, INT32_MAX)), bound);
  }
}

}  // namespace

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

void CheckQueryWordCount(size_t words) { CheckCount(kErrorTooManyQueryWords, words, kMaxQueryWords); }

void CheckQueryOperandCount(size_t operands) {
  CheckCount(kErrorTooManyQueryOperands, operands, kMaxQueryOperands);
}

}  // namespace Toveld
