/*
 * Prepares one query against a host's index and runs the partition search on it. Preparation fills
 * one context and an array with a record for each partition. The records point back at the
 * context, the result set and a mutex, all members of the run, so the run must stay alive and in
 * place while a search uses them. Running hands that array to the search, so preparation comes
 * first; between the two steps a test may change what the records and the context hold.
 */
#include "tests/search/PartitionSearchRun.h"

#include <string>

#include "index/DocumentFilter.h"
#include "runtime/Log.h"
#include "search/rank/RelevanceScoring.h"
#include "search/records/SearchCrew.h"
#include "search/records/SearchLimits.h"

namespace Toveld::Testing {

PartitionSearchRun::PartitionSearchRun(TestSearchHost& host)
    : pool(&host.pool), host_(host), search_(host), partitionSearch_(search_) {
  // Feeding related words back is the driver's second search; here the
  // results step runs at once.
  host.options.autoRelatedFeedback = false;
}

void PartitionSearchRun::Prepare() {
  LogSinkScope scope(&host_.log);
  index_ = host_.Index();
  prepared = PrepareQuery(request, search_, index_, results);
  const ScoreOrders orders = ScoreOrdersFor(request.sortDirection);
  context.hitOrder = orders.hitOrder;
  context.betterScore = orders.betterScore;
  context.worseScore = orders.worseScore;
  context.hasWords = !prepared.words.empty();
  context.usesSentences = host_.GetUsesSentences();
  context.start = start;
  context.count = count;
  context.maxDocument = index_->GetMaxDocument();
  context.booleanQuery = request.IsBooleanQuery();
  context.averageDocumentLength = index_->GetAverageDocumentLength();
  context.request = &request;
  // A pointer, not a copy: a weight that a test sets in `prepared.words` after Prepare is the one
  // the search reads.
  context.words = &prepared.words;
  context.index = index_;

  auto& parts = dynamic_cast<IPartitionsIndex&>(*index_);
  partitions = parts.GetPartitionCount();
  records = std::make_unique<SearchParameters[]>(static_cast<size_t>(partitions));
  bases.clear();
  // Partitions of 3, 2 and 4 documents get the bases 0, 3 and 5.
  int32_t base = 0;
  for (int32_t k = 0; k < partitions; ++k) {
    SearchParameters& r = records[k];
    r.partitionCount = partitions;
    r.partitionNumber = k;
    r.dimensionLock = &dimensionLock_;
    r.results = &results;
    r.index = parts.GetPartition(k);
    r.documentFilter = MakeRef<DocumentFilter>(r.index, request.DocumentStateMask());
    r.storedData = index_->GetDocDataReader();
    r.queryTree = prepared.queryTree;
    r.filterTree = prepared.filterTree;
    r.documentBase = base;
    r.sortKey = request.sortCriteria == kSortByHits ? kSortKeyHits : kSortKeyScore;
    r.context = &context;
    r.Allocate(SearchHeapSize(start, count), request.numPassages);
    bases.push_back(base);
    base += r.index->GetMaxDocument();
  }
}

bool PartitionSearchRun::RunPrepared() {
  LogSinkScope scope(&host_.log);
  // One helper fewer than partitions, as the calling thread searches too.
  SearchCrew crew(pool, partitions - 1);
  context.crew = &crew;
  const bool result =
      partitionSearch_.DoSearch(crew, std::span<SearchParameters>(records.get(), static_cast<size_t>(partitions)));
  // The crew is local to this call, so the context lets go of it.
  context.crew = nullptr;
  return result;
}

// Needs the bases that Prepare fills. With bases 0, 3 and 5, document 4 passes base 3, stops at 5
// and gives partition 1. A number past the end gives the last partition.
int32_t PartitionSearchRun::PartitionOf(int32_t document) const {
  int32_t k = 0;
  while (k + 1 < partitions && bases[k + 1] <= document) ++k;
  return k;
}

WString NumberedUrl(int32_t i) { return u"http://t/" + WidenLatin1(std::to_string(i)); }

WString AttributeOf(const ResultHit& hit, WStringView name) {
  Ref<DocAttribute> attribute = FindDocAttribute(hit.attributes, name);
  return attribute ? attribute->value : WString();
}

}  // namespace Toveld::Testing
