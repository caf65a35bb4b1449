// PartitionSearch: the ranked search over the partitions of an index.
//
// DoSearch takes the search through three steps on the search's crew
// (SearchCrew.h), with a merge on the calling thread after each of the
// first two:
// - pass 1, one task a partition: compiles the query and filter into the
//   partition's streams and walks the candidates with the document score
//   iterator (search filter, dimension counts, pass-1 score, a bounded heap
//   whose worst hit is on top), and lists its hits' keys for the trim;
// - the first merge adds up the co-occurrence counts, derives the shared
//   ratios and chooses the hits to keep, one heap's capacity together;
// - pass 2, one task a partition: drops the hits not chosen, then the
//   passages (PassageScoring.h);
// - the second merge gathers every hit with its collection-wide number,
//   ranks, orders the best hits and builds the results into partition 0's
//   record and the result set.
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
#include "search/records/SearchCrew.h"
#include "search/records/SearchRecords.h"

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
  // After a DoSearch that fed related words back without changing the
  // query words: builds the results that a second DoSearch would build,
  // from the hits the first one left in the records; the results step's
  // value. REQUIRES: the context's has-words flag cleared, the records as
  // that DoSearch left them.
  bool BuildResultsOfPass(std::span<SearchParameters> records);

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
// (partition 0 first), and the trim's halves that run in each partition's
// own task, so that the merge reads neither the partitions' hits nor moves
// them.
// At the end of pass 1, in the partition's task: lists the keys of its
// hits (`hitKeys`) for the merge.
void ListHitKeys(SearchParameters& p);
// After pass 1: sums the co-occurrence counts into partition 0's, mirrors
// them, fills partition 0's ratio table and points every record at it, sums
// the candidates, and chooses the hits to keep when the partitions hold
// more than partition 0's heap size together: the best that many over all
// partitions (of the hits equal to the worst one kept, those of the lower
// partitions). REQUIRES: ListHitKeys ran for every record since its hits
// last changed.
void MergeAfterPass1(std::span<SearchParameters> records);
// After MergeAfterPass1: drops the hits the merge did not choose from one
// partition (the ranked search runs it first in each partition's pass-2
// task, on the thread whose cache holds the hits). The partition keeps its
// remaining hits in their order at the front of its array, no longer as a
// heap; slots are exchanged, so every passage row keeps one slot.
void KeepChosenHits(SearchParameters& p);
// After the final ranking: puts partition 0's best hits first, in order, as
// many as are read in order afterwards: the results up to the context's
// start + count, the related words' and the clustering's best hits. The
// rest follow in no order.
void OrderBestHits(SearchParameters& p);
// Whether the pass about to end (or just ended) only finds the related words
// for a second pass that searches with them: its results are not set up.
bool FeedsBack(SearchHost& host, const SearchContext& context);
// After pass 2: appends every other partition's hits to partition 0's
// array with collection-wide numbers, sums hit counts and all-words counts
// and keeps the largest components.
void MergeAfterPass2(std::span<SearchParameters> records);

}  // namespace Toveld
