// SearchBarrier: the meeting point of the partitions of one search.
//
// Every partition of the search calls Meet with its own record, at each
// barrier of the pass in the same order. The others arrive and wait to be
// released; partition 0 waits until all have arrived (or left the pass),
// runs `merge` (it may read and write every record, since the others are
// waiting), then releases them and goes on at once, without waiting for
// them to wake. Each meeting is one generation: a partner waits for the
// generation it arrived in to end, so no wake-up is lost or taken for a
// later meeting's, and a partner may reach the next barrier while the
// others are still waking from this one.
//
// The partners run on other cores, so both sides spin for a few
// microseconds before they block: a partner that arrives shortly before
// the release, or a partition 0 whose partners arrive shortly after it,
// never pays a thread's wake-up.
//
// An error of `merge` still releases the others and then passes to
// partition 0's caller. The record's `barriersPassed` counts the meetings,
// so a partition whose pass fails knows which barriers it still owes.
//
// Thread-safety: one object serves the partitions of one search; every
// operation may be called from any of its partitions' threads. The fan-out
// calls BeginPass before the pass's partitions start.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "search/SearchRecords.h"

namespace Toveld {

class SearchBarrier {
 public:
  SearchBarrier() = default;
  SearchBarrier(const SearchBarrier&) = delete;
  SearchBarrier& operator=(const SearchBarrier&) = delete;

  // A new pass: no partition has left yet. REQUIRES: no partition of the
  // previous pass is still inside the barrier.
  void BeginPass();

  // Meets the other partitions of `p`'s search (see above).
  void Meet(SearchParameters& p, const std::function<void()>& merge);

  // The last meeting of a pass, after which the partners read nothing the
  // merge writes: a partner counts the meeting, arrives and returns at
  // once, so its job can end while partition 0 merges; partition 0 waits
  // and merges as in Meet. A partner must not touch its record after this.
  void MeetLast(SearchParameters& p, const std::function<void()>& merge);

  // For a partition other than 0 whose pass will never run (its job was
  // dropped): marks the record failed, with no hits and zero maxima, and
  // counts it as arrived at every remaining meeting of the pass, without
  // waiting. Partition 0 then builds no results.
  void Leave(SearchParameters& p);

 private:
  // A partner's arrival; returns the generation of the meeting it joined.
  uint32_t Arrive(const SearchParameters& p);
  // Partition 0's side of a meeting.
  void WaitAndRelease(SearchParameters& p, const std::function<void()>& merge);

  std::mutex mutex_;
  std::condition_variable arrived_;   // partition 0 waits for the partners
  std::condition_variable released_;  // the partners wait for the release
  // Written under mutex_; read without it while spinning.
  std::atomic<int32_t> present_{0};      // partners arrived at this meeting, plus left_
  std::atomic<uint32_t> generation_{0};  // meetings ended so far
  int32_t left_ = 0;                     // partners that left the pass
};

}  // namespace Toveld
