// SearchDriver: one admitted search of a collection, from the request to
// the filled result set.
//
// In order: the dimension names (and, for a request that wants dimension
// counts and no hit, the count alone); the echo of the query; the index
// (an empty collection, or one whose documents are all deleted, ends here
// with the echo and no result); one record per non-empty partition; the
// dimension selection; the query preparation; the search context; the
// search filter; then one pass over every partition at once on the
// search's crew (SearchCrew.h: the calling thread and whichever of the
// pool's helpers are free, asked for one a further partition): the ranked
// search (PartitionSearch.h), or the attribute-only search
// (AttributeOnlySearch.h) when the query yields no word. A ranked search
// of a collection that feeds related words back runs a second pass with
// them, whose hits are the ones returned; when the related words changed
// no query word (and the words kept their order), that pass would find the
// first one's hits again, and those are returned without it. A search that
// wants dimension counts but has no word, tree or filter takes the counts
// from CountDimensions and returns the attribute-only hits beside them.
//
// A search filter, when the request names one, is mandatory: an id the
// filter registry does not know (61) or a collection whose stored data
// holds no filter context values (62) fails the search, so that what a
// filter is meant to hide is never shown.
//
// Progress is logged at level 3 into the thread's log (the caller installs
// the collection's). All state belongs to the call and is freed when the
// driver goes; errors pass to the caller after every task of the step
// that failed has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "runtime/Mutex.h"
#include "search/CollectionSearch.h"
#include "search/QueryPreparation.h"
#include "search/records/SearchCrew.h"
#include "search/records/SearchRecords.h"
#include "search/results/DimensionSelection.h"

namespace Toveld {

class SearchDriver {
 public:
  // All borrowed for the driver's life. `start` (1-based) and `count` are
  // the hits wanted, already defaulted by the caller.
  SearchDriver(CollectionSearch& search, const QueryRequest& request, int32_t start, int32_t count,
               SearchResultSet& results);
  // Gives the records' arrays back to the collection for the next search,
  // and, when the search ended normally, their stored-data readers back to
  // the index.
  ~SearchDriver();
  SearchDriver(const SearchDriver&) = delete;
  SearchDriver& operator=(const SearchDriver&) = delete;

  // Runs the search once. Returns true; failures raise.
  bool Run();

 private:
  void WriteEcho();
  // One record per non-empty partition of `index`, sized for `heapSize`
  // hits (in the storage of an earlier search's arrays when the collection
  // kept some), with its index, document filter, stored-data reader and
  // base; and the crew that runs them.
  void MakeRecords(const Ref<IIndex>& index, int64_t heapSize);
  // The query preparation's document counts: each partition counts the
  // words in a task of the crew, the one that later searches it.
  void CountDocFreqs(std::span<const WString* const> words, std::span<int32_t> counts);
  void FillContext(const Ref<IIndex>& index, bool countDuringSearch);
  void TakeSearchFilter();
  void FillRecords(bool countDuringSearch);
  // Clears the records' hit and candidate counts before a pass.
  void BeginPass();
  // Readies the records for a second pass with the fed-back words (already
  // normalised).
  void ResetForSecondPass(bool countDuringSearch);
  std::span<SearchParameters> Records() { return {records_.get(), partitionCount_}; }

  CollectionSearch& search_;
  const QueryRequest& request_;
  const int32_t start_;
  const int32_t count_;
  SearchResultSet& results_;
  // Exceptions in flight when the driver was made: more at its end mean
  // the search failed.
  const int uncaughtAtStart_;

  std::optional<DimensionSelection> selection_;
  PreparedQuery prepared_;
  SearchContext context_;
  Mutex dimensionLock_;
  // The index searched, once the records are made.
  Ref<IIndex> index_;
  std::unique_ptr<SearchParameters[]> records_;
  size_t partitionCount_ = 0;
  std::optional<SearchCrew> crew_;
};

}  // namespace Toveld
