// SearchLimits: the bounds one search's client-given sizes must keep.
//
// The number of hits a partition keeps (start + count + 400) and the
// passages per hit come from the client, and a boolean query's word list
// grows with wildcard and typo expansion; the partition search sizes its
// hit arrays, passage tables and Q x Q co-occurrence tables by them, and
// every partition compiles a stream for each operand of the query's trees
// (each occurrence of a word: QueryOperands.h). These
// checks compute in 64 bits and refuse a request beyond the bounds with a
// clear error before anything is allocated. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Toveld {

// The hit arrays and passage tables of all partitions of one search.
inline constexpr int64_t kMaxSearchBytes = int64_t{256} << 20;
// The query words one ranked search takes.
inline constexpr int32_t kMaxQueryWords = 1000;
// The operands its query and filter trees take together, as many as words.
inline constexpr int32_t kMaxQueryOperands = kMaxQueryWords;
// The fewest hits a partition keeps, and what it keeps beyond the last
// hit wanted.
inline constexpr int64_t kMinHeapSize = 500;
inline constexpr int64_t kHeapReserve = 400;

// start + count + kHeapReserve, at least kMinHeapSize, in 64 bits.
int64_t SearchHeapSize(int32_t start, int32_t count);

// The bytes of `partitions` records' hits and passage tables for a heap of
// `heapSize` hits and `passages` passages (negative counts as 0).
int64_t SearchBytes(int64_t heapSize, int32_t passages, int32_t partitions);

// Raises kErrorSearchTooLarge when SearchBytes exceeds kMaxSearchBytes.
void CheckSearchSize(int64_t heapSize, int32_t passages, int32_t partitions);

// Raises kErrorTooManyQueryWords for a word list of more than
// kMaxQueryWords words.
void CheckQueryWordCount(size_t words);

// Raises kErrorTooManyQueryOperands for trees of more than
// kMaxQueryOperands operands.
void CheckQueryOperandCount(size_t operands);

}  // namespace Toveld
