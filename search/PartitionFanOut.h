// PartitionFanOut: runs one pass of a search over all its partitions at
// once: partition 0 on the calling thread, the others as one job group of
// the shared pool, so that every partner of the barriers runs at the same
// time whatever else the pool is doing.
//
// Each job runs with the calling thread's log sink. A pass that raises is
// caught in its job; once every job has ended, the first error in partition
// order passes to the caller. The pass itself must still arrive at the
// barriers it owes (PartitionSearch does). A job that the pool drops
// without running it (the pool stopped after the group was queued) leaves
// the barriers (SearchBarrier::Leave), so partition 0 does not wait for it, and
// the caller gets error 3 once partition 0's pass has ended.
//
// Used by the search driver, related documents and categorization; any
// thread may run any number of fan-outs at once.
#pragma once

#include <functional>
#include <span>

#include "runtime/ThreadPoolThread.h"
#include "search/SearchRecords.h"

namespace Toveld {

using PartitionPass = std::function<bool(SearchParameters&)>;

// Runs `pass` for every record (record k is partition k; the records are
// consecutive and share one barrier, which outlives the call) and returns
// partition 0's result. Raises
// kErrorTooManyQueryWords, before any pass starts, when the context's word
// list is longer than kMaxQueryWords, and what the pool raises when it
// cannot start the group (no pass has run then).
bool RunPartitionPass(SharedThreadPool& pool, std::span<SearchParameters> records, const PartitionPass& pass);

}  // namespace Toveld
