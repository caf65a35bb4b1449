/*
 * Sets up one search record per partition around a shared context, then lets PartitionSearch run
 * them all on one crew. The records and the crew point into this call's stack, so the search has
 * to be over before the function returns. Readers are handed on by KeepReaders only after that.
 */
#include "search/WordListSearch.h"

#include <span>

#include "index/DocumentFilter.h"
#include "search/PartitionSearch.h"
#include "search/rank/RelevanceScoring.h"
#include "search/records/SearchCrew.h"

namespace Toveld {
namespace {

// Live documents only.
constexpr uint32_t kLiveDocuments = 1;
// One passage cell beyond the unused passage.
constexpr int32_t kPassages = 1;

}  // namespace

bool RunWordListSearch(CollectionSearch& search, const Ref<IIndex>& index, std::vector<FieldRecord>& words,
                       int32_t count, SearchResultSet& results) {
  const QueryRequest request;
  SearchContext context;
  const ScoreOrders orders = ScoreOrdersFor(kSortDescending);
  context.hitOrder = orders.hitOrder;
  context.betterScore = orders.betterScore;
  context.worseScore = orders.worseScore;
  context.start = 1;
  context.count = count;
  context.maxDocument = index->GetMaxDocument();
  context.averageDocumentLength = index->GetAverageDocumentLength();
  context.request = &request;
  context.words = &words;
  context.index = index;

  SearchParameters records[kMaxSearchPartitions];
  // The reference cast throws std::bad_cast for an index that is not made of partitions.
  auto& parts = dynamic_cast<IPartitionsIndex&>(*index);
  const int32_t partitionCount = parts.GetPartitionCount();
  int32_t kept = 0;
  int32_t base = 0;
  for (int32_t p = 0; p < partitionCount && kept < kMaxSearchPartitions; ++p) {
    Ref<IIndex> partition = parts.GetPartition(p);
    if (!partition) continue;
    SearchParameters& r = records[kept];
    r.Allocate(kWordListHeapSize, kPassages);
    r.partitionNumber = kept;
    r.results = &results;
    r.index = partition;
    r.documentFilter = MakeRef<DocumentFilter>(partition, kLiveDocuments);
    r.storedData = index->GetDocDataReader();
    // The sum of the document bounds of the partitions before this one: bounds of 100 and 50 give
    // bases 0, 100 and 150.
    r.documentBase = base;
    r.sortKey = kSortKeyScore;
    r.context = &context;
    base += partition->GetMaxDocument();
    ++kept;
  }
  // With no partition to search, `results` stays untouched and the call still succeeds.
  if (kept == 0) return true;
  // Set in a second pass because null partitions are skipped, so the count is known only now.
  for (int32_t k = 0; k < kept; ++k) records[k].partitionCount = kept;

  SearchCrew crew(&search.Host().GetThreadPool(), kept - 1);
  context.crew = &crew;
  const std::span<SearchParameters> searched(records, static_cast<size_t>(kept));
  const bool done = PartitionSearch(search).DoSearch(crew, searched);
  KeepReaders(searched, *index);
  return done;
}

}  // namespace Toveld
