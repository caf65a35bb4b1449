// SearchBarrier: the meeting point of the partitions of one search.
//
// Every partition of the search calls MeetAtBarrier with its own record.
// The others arrive and wait to be released; partition 0 waits until all
// have arrived, runs `merge` while holding the barrier mutex (it may read
// and write every record, since the others are inside their wait), then
// releases them and sets the arrival counter back to 0 before anyone can
// reach the next barrier. Every arrival happens under the barrier mutex, so
// no wake-up is lost.
//
// An error of `merge` still releases the others and then passes to
// partition 0's caller. The record's `barriersPassed` counts the meetings,
// so a partition whose pass fails knows which barriers it still owes.
#pragma once

#include <functional>

#include "search/SearchRecords.h"

namespace Toveld {

// REQUIRES: the record's barrier fields set and shared by all partitions.
void MeetAtBarrier(SearchParameters& p, const std::function<void()>& merge);

// For a partition other than 0 whose pass will never run (its job was
// dropped): marks the record failed, with no hits and zero maxima, and
// counts it as arrived at every barrier of the pass from now on, without
// waiting. Partition 0 then builds no results.
void LeaveBarriers(SearchParameters& p);

}  // namespace Toveld
