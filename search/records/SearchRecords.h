// SearchRecords: the records one search passes through.
//
// A front (the COM query object, the Java native methods, the remote
// protocol) fills a QueryRequest, calls the collection's search and reads
// the SearchResultSet the search filled. Inside the search every query word
// is a FieldRecord; every partition gets one SearchParameters record; all
// partitions share one SearchContext; each partition collects its
// candidates as ScoredHit records; the related-word pass ranks ResultEntry
// candidates. Attribute values come back as DocAttribute records
// (index/DocAttribute.h), dimension values as TopicInformation records
// (index/TopicInformation.h).
//
// Lifetime: the request and the result set live in the front for one call;
// everything else lives in the search call and dies with it, except the
// ResultHit records (and the DocAttribute references they hold), which stay
// in the result set.
//
// Thread-safety: the records of one search are built by the calling thread
// before the partitions' steps start. While a step runs, each
// SearchParameters record belongs to its partition's task except the
// fields marked shared, which only the calling thread writes, between the
// steps; the context, the request, the query-word list and the query trees
// are only read. The calling thread writes the result set after the last
// step. None of the records is safe for concurrent writes.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "index/DocAttribute.h"
#include "index/IDocDataReader.h"
#include "index/IIndex.h"
#include "index/PostingsStreams.h"
#include "index/TopicInformation.h"
#include "runtime/Mutex.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "search/query/QueryNode.h"
#include "search/records/ResultMarks.h"
#include "search/records/SearchFilter.h"

namespace Toveld {

class SearchCrew;

// QueryRequest::sortCriteria. Any other value sorts as kSortByAttribute.
inline constexpr int32_t kSortRanked = 0;
inline constexpr int32_t kSortByAttribute = 1;
inline constexpr int32_t kSortByHits = 2;

// QueryRequest::sortDirection. Every value but kSortAscending sorts
// descending.
inline constexpr int32_t kSortDescending = 0;
inline constexpr int32_t kSortAscending = 1;

// QueryRequest::queryType.
inline constexpr int32_t kQueryTypePlainLanguage = 0;
inline constexpr int32_t kQueryTypeBooleanOr = 1;
inline constexpr int32_t kQueryTypeAnyWord = 2;
inline constexpr int32_t kQueryTypeAllWords = 3;
inline constexpr int32_t kQueryTypePhrase = 4;
inline constexpr int32_t kQueryTypeBooleanAnd = 5;

// The options of one search. Owned by the caller; the search only reads it.
struct QueryRequest {
  // The query text.
  WString query;
  // A second query in the query language that every result must also
  // match; empty for none.
  WString filters;
  // The dimension selection; read only when `wantsTopics` is set.
  WString topicFilters;
  // The query's language number (0 English ... 7 Korean; any other number
  // is analysed as English).
  int32_t language = 0;
  // kSortRanked, kSortByAttribute (by `sortAttribute`) or kSortByHits.
  int32_t sortCriteria = kSortRanked;
  // kSortDescending or kSortAscending.
  int32_t sortDirection = kSortDescending;
  // kQueryTypePlainLanguage .. kQueryTypeBooleanAnd.
  int32_t queryType = kQueryTypePlainLanguage;
  // Count the documents per dimension value.
  bool wantsTopics = false;
  // The attribute sorted by for kSortByAttribute.
  WString sortAttribute;
  // Group the best results into clusters.
  bool clusterResults = false;
  // Passages returned per hit; a negative number counts as 0.
  int32_t numPassages = 1;
  // Expand plain-language query words with the collection's thesaurus.
  bool useThesaurus = true;
  // Handed to the search filter before the search.
  int32_t filterContext = 0;
  // The search filter to apply; 0 or negative for none.
  int32_t filterID = 0;
  // Mark query words and related words in the passages.
  bool HighlightWords = true;
  // Which document states the search sees (DocumentStateMask). No front
  // sets it.
  int32_t documentStates = 0;

  // The mask of the search's DocumentFilter: 1 for `documentStates` 0, 2
  // for 1 (no document passes), 3 for any other value (the live ones).
  uint32_t DocumentStateMask() const {
    if (documentStates == 0) return 1;
    return documentStates == 1 ? 2 : 3;
  }
  // kQueryTypeBooleanOr and kQueryTypeBooleanAnd.
  bool IsBooleanQuery() const { return queryType == kQueryTypeBooleanOr || queryType == kQueryTypeBooleanAnd; }
};

// One returned hit.
struct ResultHit {
  std::vector<Ref<DocAttribute>> attributes;
  // The passages, in the order of the hit's passage cells.
  std::vector<WString> passage;
  double score = 0.0;
  // The summed occurrences of the query words in the document.
  int32_t hitCount = 0;
};

// The result of one search. Owned by the caller; the search fills it.
struct SearchResultSet {
  // The documents that matched, before `start` and `count` cut the list.
  int32_t numberOfResults = 0;
  // The hits returned, best first.
  std::vector<ResultHit> results;
  std::vector<WString> relatedWords;
  // The query's words as the passages mark them.
  std::vector<WString> queryWords;
  // The echo of the query: its text and its filter text in the query
  // language.
  WString query;
  // Per dimension (dimension number - 1): the values found with their
  // document counts.
  std::vector<std::vector<TopicInformation>> topicsResults;
  // Per dimension: the values the dimension selection chose (count 0).
  std::vector<std::vector<TopicInformation>> topicsSelected;
  // Dimension names, by dimension number - 1.
  std::vector<WString> topicNames;
  // Per cluster, best first: the labels of its phrases.
  std::vector<std::vector<WString>> clusters;
  // The query with each misspelled word replaced by the suggestion inside
  // "<span class='misspelling'>" ... "</span>"; empty without suggestion.
  WString spellCorrected;
  // The same without the markup.
  WString spellCorrectedNoMarkup;
};

// FieldRecord::kind: how a query word is searched. The scoring iterators
// search kWordChosen and kWordStem, every document for kWordMatchAll, and
// skip the others.
inline constexpr int32_t kWordChosen = 0;
// The stem of a plain-language query word.
inline constexpr int32_t kWordStem = 1;
// A query word that is no longer searched (the related-word pass replaced
// it by a differently cased form).
inline constexpr int32_t kWordNotSearched = 4;
// The match-all pseudo-word.
inline constexpr int32_t kWordMatchAll = 6;

// FieldRecord::documentFrequency before it is looked up.
inline constexpr int32_t kDocumentFrequencyUnknown = std::numeric_limits<int32_t>::min();

// One query word of a search. Copying copies every field.
struct FieldRecord {
  FieldRecord(WString word, int32_t kind, bool counted) : word(std::move(word)), kind(kind), counted(counted) {}

  // The index term searched.
  WString word;
  // Copied with the record; nothing fills it.
  WString sourceWord;
  // kWordChosen .. kWordMatchAll.
  int32_t kind;
  // 0.0 until the search weighs the word.
  double weight = 0.0;
  int32_t sourceIndex = -1;
  // True for the query's own words and their expansions, false for the
  // words the related-word pass adds.
  bool counted;
  // +1 for every further occurrence of the same word in the query.
  int32_t extraOccurrences = 0;
  // Thesaurus words searched together with this word.
  std::vector<WString> synonyms;
  // Documents that hold the word; kDocumentFrequencyUnknown until looked up.
  int32_t documentFrequency = kDocumentFrequencyUnknown;

  bool operator==(const FieldRecord&) const = default;
};

// A passage cell (ScoredHit::passageRow) that was never written: both of
// its bytes still hold 0xF0.
inline constexpr uint16_t kUnwrittenPassageCell = 0xF0F0;

// One candidate of a partition, in its SearchParameters' hit array.
struct ScoredHit {
  // Local to the partition until partition 0 merges the arrays,
  // collection-wide afterwards.
  int32_t document = 0;
  // The document's stored length (its sentence count).
  uint16_t documentLength = 0;
  // This slot's row of the passage table: per cell a sentence number (1 the
  // title, from 2 the body), best passage first; kUnwrittenPassageCell
  // where none was written.
  uint16_t* passageRow = nullptr;
  double rawScore = 0.0;
  // The value by which hits are ordered.
  double finalScore = 0.0;
  double bestSentenceScore = 0.0;
  double proximity = 0.0;
  double passageScore = 0.0;
  double termScore = 0.0;
  // The occurrences of the query words, summed over the words.
  int32_t occurrences = 0;
};

// The comparisons a search chooses once from its sort direction: the order
// of hits (a before b), and two orders of final scores.
using HitOrder = bool (*)(const ScoredHit& a, const ScoredHit& b);
using ScoreOrder = bool (*)(double x, double y);

// Shared by all partitions of one search.
struct SearchContext {
  // The query has at least one word record.
  bool hasWords = false;
  bool clusterResults = false;
  // The collection writes and uses sentence data.
  bool usesSentences = false;
  // The first hit returned, 1-based (the results setup makes it 0-based in
  // place), and how many.
  int32_t start = 1;
  int32_t count = 0;
  // The document-number bound of the whole index.
  int32_t maxDocument = 0;
  bool booleanQuery = false;
  double averageDocumentLength = 0.0;
  bool countDimensionsDuringSearch = false;
  const QueryRequest* request = nullptr;
  std::vector<FieldRecord>* words = nullptr;
  Ref<IIndex> index;
  // The threads the search's steps run on; null for none (work that could
  // be spread over the partitions then runs on the caller alone).
  SearchCrew* crew = nullptr;
  // Empty when the search has no filter.
  std::shared_ptr<ISearchFilter> searchFilter;
  // The passages' mark-up, once made for the pass whose results are set up
  // (null until then).
  std::shared_ptr<const ResultMarks> marks;
  HitOrder hitOrder = nullptr;
  // (heap top's score, candidate's score): the candidate beats the top.
  ScoreOrder betterScore = nullptr;
  // The order of the partitions' trim queue, worst score on top.
  ScoreOrder worseScore = nullptr;
};

// SearchParameters::sortKey when the hits are ordered by score, by hit
// count; any other value is an attribute's sort number.
inline constexpr uint16_t kSortKeyScore = 0xFFFF;
inline constexpr uint16_t kSortKeyHits = 0xFFFE;

// The partitions one search takes part in at most: the search keeps one
// SearchParameters record per partition.
inline constexpr int32_t kMaxSearchPartitions = 8;

// The storage of a record's per-search arrays, carried from a finished
// search to the next (SearchArraysPool.h); their contents are stale.
struct SearchArrays {
  std::vector<ScoredHit> hits;
  std::vector<uint16_t> passageTable;
  std::vector<double> hitKeys;
};

// One partition's share of a search. The driver fills the fields marked
// "driver" before the partition runs; the partition search writes the
// others. Not copyable: the shared fields and arrays are reached through
// the record's address, so tasks hold it by pointer.
struct SearchParameters {
  SearchParameters() = default;
  SearchParameters(const SearchParameters&) = delete;
  SearchParameters& operator=(const SearchParameters&) = delete;

  // Driver: partitions taking part (the same in every record) and this
  // record's number (0 for the calling thread's).
  int32_t partitionCount = 0;
  int32_t partitionNumber = 0;
  // Driver, shared by all records of the search: the lock the partitions
  // take to count a document's dimension values into the shared table.
  Mutex* dimensionLock = nullptr;
  // Driver: the caller's result.
  SearchResultSet* results = nullptr;
  // Driver, shared: the search's dimension-value table (empty when no
  // dimension counts are wanted; DimensionCounts.h) with its values per
  // dimension, and the " .a.dim." terms of its selection.
  std::span<uint16_t> dimensionTable;
  int32_t valuesPerDimension = 0;
  std::vector<WString>* dimensionTerms = nullptr;
  // Driver: the partition's index and its document filter, and a reader of
  // the whole collection's stored data (collection-wide document numbers).
  Ref<IIndex> index;
  Ref<ISearchDocumentFilter> documentFilter;
  Ref<IDocDataReader> storedData;
  // The partition's own stored data, by the partition's document numbers;
  // null until PartitionData() takes it.
  Ref<IDocDataReader> partitionData;
  double coverageConstant = 0.0;
  // Query words present in the partition.
  int32_t wordsFound = 0;
  // Query words present in any partition: the largest wordsFound, set in
  // every record by the merge after pass 1. The ranking weights and the
  // all-words count use it, so that they do not depend on which partition
  // a document was placed in.
  int32_t indexWordsFound = 0;
  // heapSize hits (see Allocate); the partition holds hitCount of them,
  // and the slots past them stale ones.
  std::vector<ScoredHit> hits;
  int32_t hitCount = 0;
  // The trim after pass 1 (PartitionSearch.h): the keys of the partition's
  // hits, listed by its own task, and the hits the merge chose to keep:
  // those whose key is below `trimBound`, and of those equal to it the
  // first `trimEqualsKept`; without `trimmed`, all of them.
  std::vector<double> hitKeys;
  bool trimmed = false;
  double trimBound = 0.0;
  int32_t trimEqualsKept = 0;
  // Documents that matched; partition 0 sums all partitions.
  int32_t candidates = 0;
  // Q x Q counts of the Q query words (the partition search frees them).
  std::vector<int32_t> cooccurrenceCounts;
  // Q x Q ratios, shared after the merge of pass 1.
  double* cooccurrenceRatios = nullptr;
  // The largest values of the partition's hits; partition 0 keeps the
  // largest over all partitions.
  double largestProximity = 0.0;
  double largestBestSentenceScore = 0.0;
  double largestPassageScore = 0.0;
  double largestTermScore = 0.0;
  // Documents holding every query word found in the index; partition 0
  // sums it over all partitions.
  int32_t allWordsCount = 0;
  // Driver: the parse trees of the filter and of the query, or none.
  Ref<QueryNode> filterTree;
  Ref<QueryNode> queryTree;
  // Driver: the sum of the document-number bounds of the partitions before
  // this one.
  int32_t documentBase = 0;
  // Driver: kSortKeyScore, kSortKeyHits or an attribute's sort number.
  uint16_t sortKey = kSortKeyScore;
  SearchContext* context = nullptr;
  // Driver: the capacity of `hits`.
  int32_t heapSize = 0;
  // Driver: passages per hit plus 1.
  int32_t passageCells = 0;
  // heapSize x passageCells cells, each kUnwrittenPassageCell at
  // first; row i belongs to hit slot i.
  std::vector<uint16_t> passageTable;
  // AllocateArrays has readied the arrays for this search.
  bool arraysReady = false;
  // Partition 0 only: the storage of the shared co-occurrence ratios.
  std::vector<double> cooccurrenceRatioTable;

  // Sets the heap size and passage cells (passages + 1; a negative number
  // counts as 0), allocates `heapSize` hits and the passage table (every
  // cell kUnwrittenPassageCell) and points hit slot i at row i. Raises
  // kErrorSearchTooLarge, allocating nothing, when the arrays would exceed
  // kMaxSearchBytes (SearchLimits.h).
  void Allocate(int64_t heapSize, int32_t passages);
  // Allocate in two halves: SetSizes checks and sets the sizes,
  // AllocateArrays (which does nothing once it has run) makes the arrays,
  // in the storage AdoptArrays gave when there is some. A search's
  // partitions make their arrays at the start of their first task, each on
  // its own thread, instead of the driver making all of them one after the
  // other.
  void SetSizes(int64_t heapSize, int32_t passages);
  void AllocateArrays();
  // Gives a record that has not made its arrays yet the storage of an
  // earlier search's (`arrays`), and takes it back out, leaving the arrays
  // empty.
  void AdoptArrays(SearchArrays&& arrays);
  SearchArrays ReleaseArrays();
  // The reader of `partitionData`, taken on first use by the task that
  // owns the record: the part of `storedData` that reads this partition
  // when it has one (the two serve the same task, one step at a time), else
  // `storedData` itself for the first partition, else a new reader of
  // `index`. A partition's walk over its documents looks each one up here:
  // `storedData` would first route every lookup to the partition.
  IDocDataReader& PartitionData();
};

// Gives the records' collection-wide readers back to `index`, which made
// them, for the next search (IIndex::KeepDocDataReader), and drops the
// partitions' ones.
void KeepReaders(std::span<SearchParameters> records, IIndex& index);

// Every record of `p`'s search, partition 0 first: the records of one
// search are consecutive elements of one array.
inline std::span<SearchParameters> SearchRecordsOf(SearchParameters& p) {
  return {&p - p.partitionNumber, static_cast<size_t>(p.partitionCount)};
}

// How many stored-data readers share the reading of `count` hits of `p`'s
// search: with a crew, one a partition and at most one a hit; else one.
size_t HitReaders(SearchParameters& p, size_t count);
// Runs read(reader, j) for every j in [0, count). With several readers
// (HitReaders), partition k's reader reads every k-th hit as a crew task
// (a reader serves one thread at a time), so calls run at the same time;
// else `p`'s reader reads them in order.
void ReadHits(SearchParameters& p, size_t count, const std::function<void(IDocDataReader&, size_t)>& read);

// One candidate of the related-word ranking.
struct ResultEntry {
  ResultEntry(WString word, WString displayForm, double relevance, double meanWeight, double likelihood)
      : word(std::move(word)),
        displayForm(std::move(displayForm)),
        relevance(relevance),
        meanWeight(meanWeight),
        likelihood(likelihood) {}

  // The stored word.
  WString word;
  WString displayForm;
  double relevance;
  double meanWeight;
  double likelihood;
};

// One occurrence of a query word inside a document (GetWordData): the
// word's number in the returned word list and where its extra bytes begin
// in the returned data buffer.
struct WordDataPair {
  int32_t wordIndex = 0;
  int32_t dataOffset = 0;

  friend bool operator==(const WordDataPair&, const WordDataPair&) = default;
};

// One category a document was put in, with its summed score.
struct CategoryScore {
  WString category;
  double score = 0.0;
};

}  // namespace Toveld
