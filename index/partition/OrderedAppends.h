// OrderedAppends: puts one partition's new documents into its list in the
// order their places were reserved, while the documents themselves are
// written (inverted into one-document segments) by several threads at once.
//
// A caller reserves a place (Reserve) when the document is handed to the
// partition, writes the document on whatever thread, and completes the
// place (Complete) with its segment, or with none when the document failed
// or was given up. Completing is never a wait: the result is left for the
// thread that is appending, or, when none is, this thread appends every
// result that is next in order (its own and those left by others) until the
// next one is not ready. So appends (and the merges they set off) run one
// at a time and in order, and the pool threads that complete places out of
// order return at once to write the next documents.
//
// Thread-safety: every operation may be called from any thread. The
// appending is done outside the lock.
// REQUIRES: every place reserved is completed exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "index/segment/Segment.h"
#include "runtime/Mutex.h"
#include "runtime/Ref.h"

namespace Toveld {

class OrderedAppends {
 public:
  // Appends one place's result (null: no segment, only the end of the
  // place to report).
  using Append = std::function<void(Ref<Segment> segment)>;

  OrderedAppends() = default;
  OrderedAppends(const OrderedAppends&) = delete;
  OrderedAppends& operator=(const OrderedAppends&) = delete;

  // The next place in the order.
  uint64_t Reserve();
  // Hands in the result of `place`; then, unless another thread is
  // appending, runs `append` for every result that is next in order. An
  // error of `append` does not stop the appending: the first one is raised
  // once no result is left that this thread could append.
  void Complete(uint64_t place, Ref<Segment> segment, const Append& append);

 private:
  Mutex lock_;
  uint64_t nextReserved_ = 0;
  uint64_t nextAppended_ = 0;
  // Results waiting for the places before them.
  std::map<uint64_t, Ref<Segment>> ready_;
  bool appending_ = false;
};

}  // namespace Toveld
