// PartitionSearch: the ranked search over the partitions of an index.
//
// DoSearch takes the search through three steps on the search's crew
// (SearchCrew.h), with a merge on the calling thread after each of the
// first two:
// - pass 1, one task a partition: compiles the query and filter into the
//   partition's streams and walks the candidates with the document score
//   iterator (search filter, dimension counts, pass-1 score, a bounded heap
//   whose worst hit is on top);
// - the first merge adds up the co-occurrence counts, derives the shared
//   ratios and trims the heaps to one heap's capacity together;
// - pass 2, one task a partition: the passages (PassageScoring.h);
// - the second merge gathers every hit with its collection-wide number,
//   ranks, sorts and builds the results into partition 0's record and the
//   result set.
// A partition that fails fails the search: the crew ends the step, the
// error passes to the caller, and no results are built.
//
// The records of one search are consecutive elements of one array, record
// k holding partition k.
//
// One object serves any number of searches of its collection at once; it
// holds only the collection's search side.
#pragma once

#include <span>

#include "search/CollectionSearch.h"
#include "search/SearchCrew.h"
#include "search/SearchRecords.h"

namespace Toveld {

class PartitionSearch {
 public:
  // `search` is borrowed and outlives this object.
  explicit PartitionSearch(CollectionSearch& search) : search_(search) {}

  // Searches the partitions of `records` (record k is partition k) on
  // `crew`; returns the results step's value. Raises
  // kErrorTooManyQueryWords, before any step, when the context's word list
  // is longer than kMaxQueryWords, and the first error of a partition in
  // partition order.
  bool DoSearch(SearchCrew& crew, std::span<SearchParameters> records);

 private:
  // One partition's pass 1.
  void ScorePartition(SearchParameters& p);
  // Pass 1's walk; false when the partition holds no query word.
  bool ScoreCandidates(SearchParameters& p);
  void Offer(SearchParameters& p, ScoredHit candidate, double& threshold, bool prune);
  // The merge after pass 2, the final ranking and the results.
  bool Finish(std::span<SearchParameters> records);
  bool BuildResults(SearchParameters& p);

  CollectionSearch& search_;
};

// The merges the calling thread runs between the steps, over `records`
// (partition 0 first).
// After pass 1: sums the co-occurrence counts into partition 0's, mirrors
// them, fills partition 0's ratio table and points every record at it, sums
// the candidates, and removes the worst hits over all partitions until
// they hold at most partition 0's heap size together (of the hits equal to
// the worst one kept, those of the lower partitions stay). Each partition
// keeps its remaining hits in their order, no longer as a heap.
void MergeAfterPass1(std::span<SearchParameters> records);
// After pass 2: appends every other partition's hits to partition 0's
// array with collection-wide numbers, sums hit counts and all-words counts
// and keeps the largest components.
void MergeAfterPass2(std::span<SearchParameters> records);

}  // namespace Toveld
