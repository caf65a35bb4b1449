/*
 * Carries a request through preparation and one or two passes by filling one shared context and
 * one record a partition, which the crew then works on. The records and the crew are made before
 * the query is prepared, because preparation already counts words through them. The prepared query
 * then fills the context and the records, and only after that may a pass start. The records point
 * at the driver's own members (context, lock, selection), so the driver has to outlive the passes.
 * Its destructor hands on what the next search can reuse.
 */
#include "search/SearchDriver.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "index/DocumentFilter.h"
#include "index/IndexReader.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "search/AttributeOnlySearch.h"
#include "search/PartitionSearch.h"
#include "search/rank/RelevanceScoring.h"
#include "search/records/SearchFilterSource.h"
#include "search/records/SearchLimits.h"
#include "search/results/DimensionCounting.h"

namespace Toveld {
namespace {

// The echo's tag of each query type; other types echo no query.
const WChar* EchoTag(int32_t queryType) {
  // The tag ends in an opening parenthesis, which WriteEcho closes; null makes WriteEcho leave the
  // query text out.
  switch (queryType) {
    case kQueryTypePlainLanguage:
      return u"<pl>(";
    case kQueryTypeBooleanOr:
      return u"<boolean_or>(";
    case kQueryTypeAnyWord:
      return u"<any>(";
    case kQueryTypeAllWords:
      return u"<all>(";
    case kQueryTypePhrase:
      return u"<phrase>(";
    case kQueryTypeBooleanAnd:
      return u"<boolean_and>(";
    default:
      return nullptr;
  }
}

}  // namespace

SearchDriver::SearchDriver(CollectionSearch& search, const QueryRequest& request, int32_t start, int32_t count,
                           SearchResultSet& results)
    : search_(search),
      request_(request),
      start_(start),
      count_(count),
      results_(results),
      uncaughtAtStart_(std::uncaught_exceptions()) {}

SearchDriver::~SearchDriver() {
  // Without records the search ended before MakeRecords made any, so there is nothing to hand
  // back.
  if (!records_) return;
  // Comparing the two counts, not testing for zero, gives the right answer even for a driver made
  // while another exception is unwinding.
  if (std::uncaught_exceptions() == uncaughtAtStart_) KeepReaders(Records(), *index_);
  // The arrays go back after a failed search too. An exception leaving a destructor would end the
  // process, so a failed allocation stops here.
  try {
    std::vector<SearchArrays> arrays;
    arrays.reserve(partitionCount_);
    for (SearchParameters& r : Records()) arrays.push_back(r.ReleaseArrays());
    search_.KeptArrays().GiveBack(std::move(arrays));
  } catch (...) {
    // Out of memory: the arrays are freed instead of kept.
  }
}

bool SearchDriver::Run() {
  SearchHost& host = search_.Host();
  AttributeAndFieldManager& attributes = host.GetAttributeManager();
  // Zero dimensions, when no counts are wanted or the collection has none, turns off the counting
  // steps below. Dimension numbers start at 1.
  const int32_t dimensions = request_.wantsTopics ? attributes.GetDimensionCount() : 0;
  const bool countDimensions = dimensions > 0;
  for (int32_t d = 1; d <= dimensions; ++d) results_.topicNames.push_back(attributes.GetDimensionName(d));
  if (countDimensions && count_ == 0) return CountDimensions(host, request_, results_);

  // Comes before the early returns because it also sets the number of results to 0, which is what
  // a collection without documents then reports.
  WriteEcho();
  Ref<IIndex> index = host.GetIndexManager().GetIndexReader();
  if (!index) {
    OutputToLog(3, "The collection is empty");
    return true;
  }
  if (index->GetNumberOfDocuments() == 0) {
    OutputToLog(3, "All documents have been deleted");
    return true;
  }
  // Has to precede PrepareQuery, whose callback runs CountDocFreqs on the records and the crew
  // made here.
  MakeRecords(index, SearchHeapSize(start_, count_));

  if (countDimensions) {
    selection_.emplace(dimensions, attributes.GetNumberedValueCount());
    selection_->SelectForSearch(host, request_.topicFilters, results_);
  }
  prepared_ = PrepareQuery(request_, search_, index, results_,
                           [this](std::span<const WString* const> words, std::span<int32_t> counts) {
                             CountDocFreqs(words, counts);
                           });
  const bool attributeOnly = prepared_.words.empty();
  bool countDuringSearch = countDimensions;
  // With nothing to narrow the search, CountDimensions supplies the counts, and clearing the flag
  // keeps the pass from counting again.
  if (countDimensions && attributeOnly && !prepared_.queryTree && !prepared_.filterTree) {
    CountDimensions(host, request_, results_);
    countDuringSearch = false;
  }
  OutputToLog(3, "Setting up Search Parameters");
  FillContext(index, countDuringSearch);
  // Follows FillContext because it reads the context's booleanQuery. The words change in place,
  // and the context sees that through its pointer.
  CollectionSearch::NormaliseQueryWords(prepared_.words, context_.booleanQuery, false);
  TakeSearchFilter();
  FillRecords(countDuringSearch);

  if (attributeOnly) {
    OutputToLog(3, "Starting Boolean Search");
    BeginPass();
    AttributeOnlySearch(search_).BooleanSearch(*crew_, Records());
    if (countDuringSearch) DimensionSelection::ReportFullLists(results_);
    return true;
  }
  PartitionSearch rankedSearch(search_);
  std::vector<FieldRecord> firstPassWords;
  // Copied after normalising and before the pass, which changes prepared_.words itself through the
  // context's pointer; a later copy would always compare equal.
  if (FeedsBack(host, context_)) firstPassWords = prepared_.words;
  BeginPass();
  rankedSearch.DoSearch(*crew_, Records());
  // With feedback the first pass only found the related words and added
  // them to the query words; the second pass searches with them. When they
  // changed no query word, the second pass would find exactly the first
  // one's hits: those are set up instead.
  if (FeedsBack(host, context_)) {
    // The first-pass copy holds normalised words, so the fed-back list is normalised too before
    // the two are compared.
    CollectionSearch::NormaliseQueryWords(prepared_.words, context_.booleanQuery, false);
    context_.hasWords = false;
    if (prepared_.words == firstPassWords) {
      rankedSearch.BuildResultsOfPass(Records());
    } else {
      OutputToLog(3, "Determining Related Words");
      ResetForSecondPass(countDuringSearch);
      BeginPass();
      rankedSearch.DoSearch(*crew_, Records());
    }
  }
  if (countDuringSearch) {
    selection_->OrderResults(results_);
    DimensionSelection::ReportFullLists(results_);
  }
  return true;
}

void SearchDriver::WriteEcho() {
  results_.numberOfResults = 0;
  WString echo;
  if (!request_.query.empty()) {
    if (const WChar* tag = EchoTag(request_.queryType)) echo.append(tag).append(request_.query).append(u")");
  }
  // Filters without a query are echoed alone, without the joining word.
  if (!request_.filters.empty()) {
    if (!request_.query.empty()) echo.append(u" and ");
    echo.append(u"<boolean_or>(").append(request_.filters).append(u")");
  }
  results_.query = std::move(echo);
}

void SearchDriver::MakeRecords(const Ref<IIndex>& index, int64_t heapSize) {
  std::vector<Ref<IIndex>> partitions;
  if (auto* parts = dynamic_cast<IPartitionsIndex*>(index.get())) {
    for (int32_t k = 0; k < parts->GetPartitionCount(); ++k) {
      // Partitions that come back null are skipped, so record k is not always partition k of the
      // index.
      if (Ref<IIndex> partition = parts->GetPartition(k)) partitions.push_back(std::move(partition));
    }
  } else {
    partitions.push_back(index);
  }
  // Checks the size for all partitions together, before any record is made; SetSizes below checks
  // it for one partition only.
  CheckSearchSize(heapSize, request_.numPassages, static_cast<int32_t>(partitions.size()));
  partitionCount_ = partitions.size();
  index_ = index;
  records_ = std::make_unique<SearchParameters[]>(partitionCount_);
  std::vector<SearchArrays> arrays = search_.KeptArrays().Take(partitionCount_);
  const uint32_t mask = request_.DocumentStateMask();
  int32_t base = 0;
  for (size_t k = 0; k < partitionCount_; ++k) {
    SearchParameters& r = records_[k];
    r.SetSizes(heapSize, request_.numPassages);
    r.AdoptArrays(std::move(arrays[k]));
    r.index = partitions[k];
    // Taken from the whole index, not from the partition, so that ReadHits can fetch any
    // partition's hit through any record's reader.
    r.storedData = index->GetDocDataReader();
    r.documentFilter = MakeRef<DocumentFilter>(Ref<IDocumentStates>(r.index.get()), mask);
    // The base turns a partition's own numbers into the collection's: partitions with maximum
    // documents 100, 50 and 30 get bases 0, 100 and 150.
    r.documentBase = base;
    base += r.index->GetMaxDocument();
  }
  // Started before the query is prepared, so that the helpers are awake by
  // the first step.
  crew_.emplace(&search_.Host().GetThreadPool(), static_cast<int32_t>(partitionCount_) - 1);
}

void SearchDriver::CountDocFreqs(std::span<const WString* const> words, std::span<int32_t> counts) {
  // One flat table with a slice for each partition, so the tasks write without a lock. With 3
  // words, partition 2 owns cells 6 to 8. A partition without a reader leaves its zeros.
  std::vector<int32_t> partitionCounts(partitionCount_ * words.size(), 0);
  crew_->Run(partitionCount_, [&](size_t k) {
    if (Ref<IndexReader> reader = records_[k].index->GetIndexReader()) {
      reader->GetDocFreqs(words, std::span<int32_t>(partitionCounts).subspan(k * words.size(), words.size()));
    }
  });
  // The caller adds up the slices alone, after Run has returned; what counts held before is
  // overwritten.
  std::fill(counts.begin(), counts.end(), 0);
  for (size_t k = 0; k < partitionCount_; ++k) {
    for (size_t i = 0; i < words.size(); ++i) counts[i] += partitionCounts[k * words.size() + i];
  }
}

void SearchDriver::FillContext(const Ref<IIndex>& index, bool countDuringSearch) {
  SearchHost& host = search_.Host();
  const ScoreOrders orders = ScoreOrdersFor(request_.sortDirection);
  context_.hasWords = !prepared_.words.empty();
  context_.clusterResults = request_.clusterResults;
  context_.usesSentences = host.GetUsesSentences();
  context_.start = start_;
  context_.count = count_;
  context_.maxDocument = index->GetMaxDocument();
  context_.booleanQuery = request_.IsBooleanQuery();
  context_.averageDocumentLength = index->GetAverageDocumentLength();
  context_.countDimensionsDuringSearch = countDuringSearch;
  context_.request = &request_;
  // A pointer, so later normalising and fed-back words show without filling the context again;
  // hasWords above is a plain value and does not follow them.
  context_.words = &prepared_.words;
  context_.index = index;
  context_.crew = &*crew_;
  context_.hitOrder = orders.hitOrder;
  context_.betterScore = orders.betterScore;
  context_.worseScore = orders.worseScore;
}

void SearchDriver::TakeSearchFilter() {
  if (request_.filterID <= 0) return;
  // Checked before a filter is asked for, so a failure here borrows no instance. Record 0 speaks
  // for the rest, since all the stored-data readers come from the same index.
  if (!records_[0].storedData->HasContext()) throw ServerRuntimeError(kErrorSearchFilterWithoutContext, request_.filterID);
  std::shared_ptr<ISearchFilter> filter = GetSearchFilter(request_.filterID);
  if (!filter) throw ServerRuntimeError(kErrorNoSuchSearchFilter, request_.filterID);
  filter->SetQueryContext(request_.filterContext);
  context_.searchFilter = std::move(filter);
}

void SearchDriver::FillRecords(bool countDuringSearch) {
  uint16_t sortKey = kSortKeyScore;
  if (request_.sortCriteria == kSortByHits) {
    sortKey = kSortKeyHits;
  } else if (request_.sortCriteria != kSortRanked) {
    // An unknown or unsortable attribute gives kNoAttributeId: by score.
    sortKey = search_.Host().GetAttributeManager().GetAttributeId(request_.sortAttribute);
  }
  for (size_t k = 0; k < partitionCount_; ++k) {
    SearchParameters& r = records_[k];
    r.partitionCount = static_cast<int32_t>(partitionCount_);
    r.partitionNumber = static_cast<int32_t>(k);
    // Every record gets the same lock, as the partitions run at once and share one result set; a
    // lock for each would exclude nobody.
    r.dimensionLock = &dimensionLock_;
    r.results = &results_;
    r.filterTree = prepared_.filterTree;
    r.queryTree = prepared_.queryTree;
    r.sortKey = sortKey;
    r.context = &context_;
    // The terms are set even when CountDimensions has done the counting; only the table to count
    // into depends on the flag.
    if (selection_) {
      r.dimensionTerms = &selection_->Terms();
      if (countDuringSearch) {
        r.dimensionTable = selection_->Table();
        r.valuesPerDimension = selection_->ValuesPerDimension();
      }
    }
  }
}

// Resets the counts alone; the arrays keep their contents, which is why a second pass also needs
// ResetForSecondPass.
void SearchDriver::BeginPass() {
  for (SearchParameters& r : Records()) {
    r.hitCount = 0;
    r.candidates = 0;
  }
}

void SearchDriver::ResetForSecondPass(bool countDuringSearch) {
  // Drops the first pass's counts, so that the totals cover only the hits of the second.
  if (countDuringSearch) selection_->ForgetCounts(results_);
  // Hits moved between the records' arrays; every passage row is written
  // afresh.
  for (SearchParameters& r : Records()) {
    // Overwritten in place, because the hits hold pointers into this storage and it must not move.
    std::fill(r.passageTable.begin(), r.passageTable.end(), kUnwrittenPassageCell);
  }
}

}  // namespace Toveld
