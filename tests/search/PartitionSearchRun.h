// PartitionSearchRun: one ranked search over a TestSearchHost's index, set
// up the way the search driver sets it up, for tests of the partition
// search: the request is prepared (PrepareQuery), one record per partition
// is allocated with its index, document filter, stored-data reader of the
// whole collection and document base, and the search runs on a crew of the
// host's pool with the host's log installed.
//
//   PartitionSearchRun run(host);
//   run.request.query = u"apple";
//   bool ok = run.Run();           // or Prepare(), adjust, RunPrepared()
//   run.results.results ...        // partition 0's results
//
// Prepare may be followed by changes to the records or the context before
// RunPrepared.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/Mutex.h"
#include "search/CollectionSearch.h"
#include "search/PartitionSearch.h"
#include "search/QueryPreparation.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {

class PartitionSearchRun {
 public:
  // `host` is borrowed; it is flushed and holds a document by Prepare. Its
  // related words are not fed back (the results step runs at once).
  explicit PartitionSearchRun(TestSearchHost& host);

  // Prepares `request` and allocates the records.
  void Prepare();
  // Runs the search over every partition; PartitionSearch::DoSearch's
  // answer.
  bool RunPrepared();
  bool Run() {
    Prepare();
    return RunPrepared();
  }

  // The partition that holds the collection-wide document `document`.
  int32_t PartitionOf(int32_t document) const;

  QueryRequest request;
  int32_t start = 1;
  int32_t count = 10;
  SearchResultSet results;
  PreparedQuery prepared;
  SearchContext context;
  std::unique_ptr<SearchParameters[]> records;
  int32_t partitions = 0;
  std::vector<int32_t> bases;
  // The host's pool unless a test gives another.
  SharedThreadPool* pool;

 private:
  TestSearchHost& host_;
  CollectionSearch search_;
  PartitionSearch partitionSearch_;
  Ref<IIndex> index_;
  Mutex dimensionLock_;
};

// "http://t/<i>", the URL the search tests give their i-th document.
WString NumberedUrl(int32_t i);
// The value of a result's attribute `name`; empty when it has none.
WString AttributeOf(const ResultHit& hit, WStringView name);

}  // namespace Toveld::Testing
