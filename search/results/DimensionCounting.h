// DimensionCounting: the count of documents per dimension value without a
// ranked search, over every live document of a collection that carries
// every value the request's selection names.
#pragma once

#include "search/records/SearchHost.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// Counts through the index's dimension rows. Without an index, a live
// document or dimension data, changes nothing. Otherwise sets
// `numberOfResults` to the documents counted, gives `topicsResults` and
// `topicsSelected` one list per dimension, lists each selected value once
// in `topicsSelected` and every other value met in `topicsResults` with its
// document count, each list in its dimension's order. Returns true. Raises
// what the selection raises (DimensionSelection.h) and the readers' errors.
// Runs on the calling thread.
bool CountDimensions(SearchHost& host, const QueryRequest& request, SearchResultSet& results);

}  // namespace Toveld
