// AttributeOnlySearch: the search of every partition when the query yields no
// query word (only attribute comparisons, fields, a filter, a dimension
// selection, or nothing at all), which word statistics cannot rank.
//
// Each partition walks the documents that match the query tree, the
// filter tree and every dimension term (or, without any of them, every
// document the document filter accepts), asks the search filter, counts
// dimension values, and keeps the best in its bounded heap, ordered by the
// attribute of the sort key or else by document number (so with the
// default descending order the highest numbers rank first; a hit-count
// order ranks the same way, since no word is counted). A walk of every
// document in score order without a search filter stops once the heap is
// full, the count then taken from the partition's live documents.
//
// The partitions meet once: partition 0 merges every heap (trimmed to one
// heap's capacity, hits in partition order with collection-wide numbers),
// sorts stably by the search's hit order, and appends the wanted slice to
// the results: stored attributes, the "__url" mapped through the
// collection's URL prefix pairs, and for collections with stored sentences
// one passage, the first body sentence. No highlighting, related words or
// clusters. `numberOfResults` becomes the matched count unless set before.
//
// The walks are one step of the search's crew (SearchCrew.h), one task a
// partition; the calling thread then merges and builds the results. A
// partition whose walk fails fails the search: its error passes to the
// caller and no results are built. Dimension values are counted into the
// search's shared table under the search's dimension lock. One object
// serves any number of searches of its collection at once.
#pragma once

#include <span>

#include "search/CollectionSearch.h"
#include "search/records/SearchCrew.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

class AttributeOnlySearch {
 public:
  // `search` is borrowed and outlives this object.
  explicit AttributeOnlySearch(CollectionSearch& search) : search_(search) {}

  // Searches the partitions of `records` (record k is partition k) on
  // `crew` and fills the results. Returns true; raises the first error of a
  // partition in partition order.
  bool BooleanSearch(SearchCrew& crew, std::span<SearchParameters> records);

 private:
  // Compiles the partition's stream; null when nothing restricts the walk.
  Ref<WordFreqStreamReader> CompileRestriction(SearchParameters& p);
  void Walk(SearchParameters& p);
  // Partition 0's record after the merges.
  void BuildResults(SearchParameters& p);

  CollectionSearch& search_;
};

}  // namespace Toveld
