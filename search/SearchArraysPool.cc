/*
 * Recycles array storage between searches through one locked deque: GiveBack appends at the back
 * and evicts from the front, while Take scans backwards for a set of exactly the requested size.
 */
#include "search/SearchArraysPool.h"

#include <utility>

namespace Toveld {
namespace {

// Counts capacity, not size, because an emptied vector still holds its memory.
int64_t BytesOf(const std::vector<SearchArrays>& arrays) {
  int64_t bytes = 0;
  for (const SearchArrays& a : arrays) {
    bytes += static_cast<int64_t>(a.hits.capacity() * sizeof(ScoredHit) +
                                  a.passageTable.capacity() * sizeof(uint16_t) +
                                  a.hitKeys.capacity() * sizeof(double));
  }
  return bytes;
}

}  // namespace

std::vector<SearchArrays> SearchArraysPool::Take(size_t count) {
  {
    std::lock_guard guard(lock_);
    // The newest first: its memory is the likeliest to be cached.
    for (auto set = kept_.rbegin(); set != kept_.rend(); ++set) {
      if (set->size() != count) continue;
      std::vector<SearchArrays> taken = std::move(*set);
      // A reverse iterator's base() lies one element further on, so stepping once first yields the
      // set just moved from.
      kept_.erase(std::next(set).base());
      return taken;
    }
  }
  return std::vector<SearchArrays>(count);
}

void SearchArraysPool::GiveBack(std::vector<SearchArrays> arrays) {
  const int64_t bytes = BytesOf(arrays);
  if (bytes == 0 || bytes > kMaxKeptBytes) return;
  // Declared before the guard, so its destructor runs after the guard's.
  std::vector<SearchArrays> dropped;
  std::lock_guard guard(lock_);
  if (kept_.size() == kKeptSets) {
    // Freed after the lock is released.
    dropped = std::move(kept_.front());
    kept_.pop_front();
  }
  kept_.push_back(std::move(arrays));
}

}  // namespace Toveld
