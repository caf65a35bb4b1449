/*
 * Walks each partition's matching documents as a separate task, merges the kept hits into the
 * first record and turns the wanted page of them into results. Walk gets its documents as a stream
 * from CompileRestriction, where null means that nothing restricts them, and feeds a heap of
 * bounded size. The merges need every walk finished, and BuildResults needs both merges, since it
 * reads the first record alone. The walks share the dimension table, which they update under its
 * lock.
 */
#include "search/AttributeOnlySearch.h"

#include <algorithm>
#include <span>

#include "index/DimensionCounts.h"
#include "index/IDimData.h"
#include "index/IndexReader.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "search/PartitionSearch.h"
#include "search/compile/QueryStreamCompiler.h"
#include "search/records/ResultMarks.h"
#include "search/rank/RelevanceScoring.h"
#include "search/results/ResultSetup.h"
#include "search/streams/WordFreqAllStream.h"
#include "search/streams/WordFreqAndStream.h"

namespace Toveld {
bool AttributeOnlySearch::BooleanSearch(SearchCrew& crew, std::span<SearchParameters> records) {
  // Task k works on record k, so the heaps need no lock.
  crew.Run(records.size(), [this, records](size_t k) {
    Walk(records[k]);
    ListHitKeys(records[k]);
  });
  // Trims the heaps to one heap's capacity together, sums the matched
  // counts, then gathers every hit in partition order.
  MergeAfterPass1(records);
  for (SearchParameters& r : records) KeepChosenHits(r);
  MergeAfterPass2(records);
  // The merged hits are in the first record, so `records` must not be empty.
  SearchParameters& first = records.front();
  // Swapping with an empty temporary frees the table's memory, which clear() would not. The
  // records' pointers are nulled with it, so none is left pointing at freed memory.
  std::vector<double>().swap(first.cooccurrenceRatioTable);
  for (SearchParameters& r : records) r.cooccurrenceRatios = nullptr;
  BuildResults(first);
  return true;
}

Ref<WordFreqStreamReader> AttributeOnlySearch::CompileRestriction(SearchParameters& p) {
  SearchHost& host = search_.Host();
  const QueryRequest& request = *p.context->request;
  QueryStreamCompiler compiler(p.index, search_.GetTopics(), request.language, host.GetIndexNoiseWords(),
                               host.GetAttributeManager(), p.documentFilter);
  Ref<WordFreqStreamReader> stream;
  if (p.queryTree) stream = compiler.CompileQueryStream(p.queryTree.get(), request.queryType);
  const bool anyTerm = p.dimensionTerms && !p.dimensionTerms->empty();
  // With no filter and no dimension term the query's stream is returned as it is, or null when
  // there is no query tree either.
  if (!p.filterTree && !anyTerm) return stream;
  Ref<WordFreqAndStream> all = MakeRef<WordFreqAndStream>();
  if (stream) all->AddStream(stream);
  if (p.filterTree) {
    try {
      // Any failure in compiling the filter is reported as a bad filter query. Errors from the
      // query tree are raised outside this try and keep their own code.
      all->AddStream(compiler.CompileQueryStream(p.filterTree.get(), kQueryTypeBooleanOr));
    } catch (...) {
      throw ServerRuntimeError(kErrorBadFilterQuery);
    }
  }
  if (anyTerm) {
    Ref<IndexReader> reader = p.index->GetIndexReader();
    // Each term joins the conjunction, so a document must carry all the selected terms, not just
    // one.
    for (const WString& term : *p.dimensionTerms) all->AddStream(reader->GetWordFreqStream(term, p.documentFilter));
  }
  // The conjunction has to be moved to its first common document, because Walk reads `end` and
  // Doc() before its first Next().
  all->Next();
  return all;
}

void AttributeOnlySearch::Walk(SearchParameters& p) {
  p.AllocateArrays();
  const SearchContext& context = *p.context;
  Ref<WordFreqStreamReader> stream = CompileRestriction(p);
  const bool matchAll = !stream;
  if (matchAll) stream = MakeRef<WordFreqAllStream>(Ref<IDocumentStates>(p.index.get()), p.documentFilter);
  Ref<IDimData> dimensions;
  if (context.countDimensionsDuringSearch && !p.dimensionTable.empty()) dimensions = p.index->GetDimData();
  const bool bySortValue = IsAttributeSortKey(p.sortKey);
  ISearchFilter* filter = context.searchFilter.get();
  ScoredHit* heap = p.hits.data();
  p.hitCount = 0;
  p.candidates = 0;
  for (; !stream->end; stream->Next()) {
    const int32_t local = stream->Doc();
    if (filter && !filter->AllowDocument(p.PartitionData().GetContext(local))) continue;
    if (dimensions) {
      int32_t unused = 0;
      // The lock is taken for one document's counting and released before scoring, so walks of
      // other partitions wait only briefly.
      MutexGuard guard(*p.dimensionLock);
      DimensionCounts counts(p.dimensionTable, p.valuesPerDimension, unused, p.results->topicsResults);
      dimensions->CountDocument(local, counts);
    }
    // Counted after the search filter and before the heap, so this is the number of matches
    // allowed, including those the heap does not keep.
    ++p.candidates;
    const double value = bySortValue ? p.PartitionData().GetSortValue(local, p.sortKey) : local;
    if (p.hitCount == p.heapSize) {
      if (p.sortKey == kSortKeyScore && matchAll && !filter) {
        // In document order the first heap-size documents are the ones
        // kept; the rest only count.
        p.candidates = p.index->GetNumberOfDocuments();
        break;
      }
      // The heap's root is the worst hit kept. With three slots holding 9, 7 and 5 in descending
      // order, a value of 6 beats the root 5: pop_heap moves 5 to the last slot, the new hit
      // overwrites it, and push_heap restores the order.
      if (!context.betterScore(heap[0].finalScore, value)) continue;
      std::pop_heap(heap, heap + p.hitCount, context.hitOrder);
      --p.hitCount;
    }
    ScoredHit hit;
    hit.document = local;
    hit.rawScore = value;
    hit.finalScore = value;
    hit.occurrences = stream->Freq();
    // The new hit takes over the passageRow of the slot it fills. After an eviction that is the
    // evicted hit's row, so no row is lost or held twice.
    hit.passageRow = heap[p.hitCount].passageRow;
    heap[p.hitCount++] = hit;
    std::push_heap(heap, heap + p.hitCount, context.hitOrder);
  }
}

void AttributeOnlySearch::BuildResults(SearchParameters& p) {
  SearchHost& host = search_.Host();
  SearchContext& context = *p.context;
  SearchResultSet& results = *p.results;
  // The merges left the hits in partition order, and a stable sort keeps that order among hits
  // that compare equal.
  std::stable_sort(p.hits.begin(), p.hits.begin() + p.hitCount, context.hitOrder);
  std::vector<UrlMapping> mappings;
  // One copy of the mappings, taken before the loop, serves every hit of the page.
  host.CopyUrlMappings(mappings);
  if (results.numberOfResults == 0) results.numberOfResults = p.candidates;
  const bool passages = p.storedData->HasSentences();
  const int32_t minimumLength = host.GetMinPassageLength();
  const int32_t maximumLength = host.GetMaxPassageLength();
  // `start` counts from 1. With start 11, count 10 and 15 hits, first is 10 and end is min(15, 20)
  // = 15, giving hits 10 to 14. The 64-bit sums cannot overflow for a huge count, and a start past
  // the last hit gives an empty page.
  const int64_t first = int64_t{context.start} - 1;
  const int64_t end = std::min<int64_t>(p.hitCount, first + int64_t{context.count});
  for (int64_t i = std::max<int64_t>(first, 0); i < end; ++i) {
    const ScoredHit& hit = p.hits[static_cast<size_t>(i)];
    ResultHit result;
    p.storedData->GetAttributes(hit.document, result.attributes);
    if (passages) {
      WString text;
      p.storedData->GetPassageText(hit.document, 0, minimumLength, maximumLength, text);
      result.passage.push_back(HtmlEscaped(text));
    }
    if (Ref<DocAttribute> url = FindDocAttribute(result.attributes, u"__url")) {
      url->value = MapUrl(url->value, mappings);
    }
    result.score = hit.finalScore;
    result.hitCount = hit.occurrences;
    results.results.push_back(std::move(result));
  }
}

}  // namespace Toveld
