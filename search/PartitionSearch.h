// PartitionSearch: the ranked search of one partition and the two barriers
// where the partitions of a search meet.
//
// DoSearch is the partition job: it compiles the query and filter into the
// partition's streams, walks the candidates with the document score
// iterator (search filter, dimension counts, pass-1 score, a bounded heap
// whose worst hit is on top), meets the others at the first barrier
// (partition 0 adds up the co-occurrence counts, derives the shared ratios
// and trims the heaps to one heap's capacity together), runs pass 2
// (PassageScoring.h) and meets them at the second barrier (partition 0
// gathers every hit with its collection-wide number, ranks, sorts and
// builds the results).
//
// A partition whose pass fails still arrives at every barrier it owes, with
// no hits and zero maxima, marked failed, so no partner waits forever; it
// then raises its error to the job that ran it (PartitionFanOut.h raises
// it to the caller). Partition 0 builds no results when any partition
// failed.
//
// The records of one search are consecutive elements of one array, record
// k holding partition k, so partition 0 reaches the others from its own.
//
// One object serves any number of searches of its collection at once; it
// holds only the collection's search side.
#pragma once

#include <span>

#include "search/CollectionSearch.h"
#include "search/SearchRecords.h"

namespace Toveld {

class PartitionSearch {
 public:
  // `search` is borrowed and outlives this object.
  explicit PartitionSearch(CollectionSearch& search) : search_(search) {}

  // The partition job: partition 0 returns the results step's value (false
  // when a partition failed), the others true.
  bool DoSearch(SearchParameters& p);

 private:
  bool Search(SearchParameters& p);
  // Pass 1; false when the partition holds no query word.
  bool ScoreCandidates(SearchParameters& p);
  void Offer(SearchParameters& p, ScoredHit candidate, double& threshold, bool prune);
  void DoSynchronize1(SearchParameters& p);
  bool DoSynchronize2(SearchParameters& p);
  bool BuildResults(SearchParameters& p);

  CollectionSearch& search_;
};

// The merge steps partition 0 runs under the barrier lock, over `records`
// (partition 0 first).
// First barrier: sums the co-occurrence counts into partition 0's, mirrors
// them, fills partition 0's ratio table and points every record at it, sums
// the candidates, and removes the worst hits over all partitions until
// they hold at most partition 0's heap size together.
void MergeAfterPass1(std::span<SearchParameters> records);
// Second barrier: appends every other partition's hits to partition 0's
// array with collection-wide numbers, sums hit counts and all-words counts
// and keeps the largest components.
void MergeAfterPass2(std::span<SearchParameters> records);

}  // namespace Toveld
