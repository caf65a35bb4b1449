// SearchArraysPool: the arrays of one collection's finished searches (hit
// heaps, passage tables, hit keys), kept for the next searches.
//
// Each partition's task makes its record's arrays on its own thread, and
// the caller frees every record at the end of the search. Made afresh, the
// arrays cost each helper a large allocation in its own heap, after the
// caller's frees have filled that heap with chunks to sort, and the first
// touch of their memory; kept, the next search finds them sized, their
// memory mapped and mostly cached where the partition ran last. The
// contents carry nothing over (SearchParameters::AllocateArrays makes them
// afresh in the kept storage).
//
// At most kKeptSets sets are kept (the newest), each at most kMaxKeptBytes,
// so a search for deep hits, or many at once, keeps no more than that.
//
// Thread-safety: any thread may take and give back at any time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "search/records/SearchRecords.h"

namespace Toveld {

class SearchArraysPool {
 public:
  static constexpr size_t kKeptSets = 8;
  static constexpr int64_t kMaxKeptBytes = int64_t{4} << 20;

  // The arrays of `count` records, partition 0 first: a kept set of that
  // many, else `count` empty ones.
  std::vector<SearchArrays> Take(size_t count);
  // Keeps `arrays` for a later Take, dropping the oldest set when kKeptSets
  // are kept; drops them instead when they hold no storage (a search that
  // ended before it made them) or more than kMaxKeptBytes.
  void GiveBack(std::vector<SearchArrays> arrays);

 private:
  std::mutex lock_;
  std::deque<std::vector<SearchArrays>> kept_;  // oldest first
};

}  // namespace Toveld
