/*
 * Ranks the documents of each partition against the query words and turns the best ones into one
 * result list. A first parallel step scores candidates into one heap per partition; a serial merge
 * then sums the word co-occurrence counts and settles which hits survive across partitions; a
 * second parallel step drops the others and scores passages for the rest. The serial finish moves
 * the surviving hits into record 0, ranks and orders them, and builds the results. The records and
 * their context carry the state from step to step, so each parallel step must have ended before
 * the merge that follows it.
 */
#include "search/PartitionSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "index/DimensionCounts.h"
#include "index/IDimData.h"
#include "index/IndexReader.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "search/compile/QueryStreamCompiler.h"
#include "search/rank/DocumentScoreIterator.h"
#include "search/rank/PassageScoring.h"
#include "search/rank/RelevanceScoring.h"
#include "search/records/SearchLimits.h"
#include "search/results/RelatedWords.h"
#include "search/results/ResultClustering.h"
#include "search/results/ResultSetup.h"
#include "search/streams/MatchBounds.h"
#include "search/streams/WordFreqAndStream.h"

namespace Toveld {
namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One partition without a query word has nothing to rank or show.
bool NothingToShow(std::span<const SearchParameters> records) {
  // With two or more partitions the answer is false even when none found a word; the merges and
  // the result set-up then work on empty hit lists.
  return records.size() == 1 && records.front().wordsFound == 0;
}

// Passage scoring is skipped for a partition that found no word, so values left by an earlier pass
// would otherwise reach MergeAfterPass2, which takes the maxima and adds up allWordsCount.
void ClearComponents(SearchParameters& p) {
  p.largestProximity = 0.0;
  p.largestBestSentenceScore = 0.0;
  p.largestPassageScore = 0.0;
  p.largestTermScore = 0.0;
  p.allWordsCount = 0;
}

}  // namespace

// Runs one complete pass. The word count is checked before any partition starts, since the
// co-occurrence tables grow with its square, and mark-up left by an earlier pass is forgotten.
bool PartitionSearch::DoSearch(SearchCrew& crew, std::span<SearchParameters> records) {
  SearchContext& context = *records.front().context;
  CheckQueryWordCount(context.words->size());
  context.marks = nullptr;
  crew.Run(records.size(), [this, records](size_t k) {
    ScorePartition(records[k]);
    ListHitKeys(records[k]);
  });
  if (NothingToShow(records)) return true;
  auto started = std::chrono::steady_clock::now();
  MergeAfterPass1(records);
  // Swapping with an empty vector releases the memory, which clear() would not do; from here on
  // only the ratio table made from the counts is used.
  for (SearchParameters& r : records) std::vector<int32_t>().swap(r.cooccurrenceCounts);
  OutputToLog(3, "DoSynchronize1 Time - %f", MillisecondsSince(started));
  // When this pass's results will be set up (no feedback pass follows it),
  // the first partition to finish scoring passages makes their mark-up
  // while the others still score.
  std::atomic<bool> marksTaken{!context.request->HighlightWords || FeedsBack(search_.Host(), context)};
  // The exchange returns false to one partition at most, so the marks are made once; when
  // marksTaken starts as true, no partition makes them. Trimming comes before passage scoring so
  // that no passage is scored for a hit that lost against another partition.
  crew.Run(records.size(), [records, &marksTaken](size_t k) {
    KeepChosenHits(records[k]);
    if (records[k].wordsFound > 0) ScorePassages(records[k]);
    if (!marksTaken.exchange(true, std::memory_order_relaxed)) MakeResultMarks(records[k]);
  });
  return Finish(records);
}

// Reads the hits of record 0 alone, so those of the other partitions must have been merged into it
// before.
bool PartitionSearch::BuildResultsOfPass(std::span<SearchParameters> records) {
  if (NothingToShow(records)) return true;
  return BuildResults(records.front());
}

void PartitionSearch::ScorePartition(SearchParameters& p) {
  const auto started = std::chrono::steady_clock::now();
  p.AllocateArrays();
  OutputToLog(3, "Entering DoSearch");
  if (ScoreCandidates(p)) {
    OutputToLog(3, "DoSearch Time - %f", MillisecondsSince(started));
    return;
  }
  // ScoreCandidates gave up before setting the hit count or the co-occurrence counts, so both are
  // set here to values that the merge can add without effect.
  OutputToLog(3, "No query words found in the index.");
  ClearComponents(p);
  p.wordsFound = 0;
  p.hitCount = 0;
  p.cooccurrenceCounts.assign(p.context->words->size() * p.context->words->size(), 0);
}

// Walks the documents that satisfy query, filter and dimension terms, scores each over its words
// and offers it to the partition's heap. Returns false, with only wordsFound set, when the index
// holds none of the words.
bool PartitionSearch::ScoreCandidates(SearchParameters& p) {
  SearchHost& host = search_.Host();
  SearchContext& context = *p.context;
  const QueryRequest& request = *context.request;
  const std::vector<FieldRecord>& words = *context.words;
  QueryStreamCompiler compiler(p.index, search_.GetTopics(), request.language, host.GetIndexNoiseWords(),
                               host.GetAttributeManager(), p.documentFilter);
  Ref<WordFreqStreamReader> filterStream;
  MatchBounds filterBounds;
  if (p.filterTree) {
    // Whatever goes wrong while the filter compiles is reported as a bad filter query; errors from
    // compiling the query itself pass on unchanged.
    try {
      filterStream = compiler.CompileQueryStream(p.filterTree.get(), kQueryTypeBooleanOr, filterBounds);
    } catch (...) {
      throw ServerRuntimeError(kErrorBadFilterQuery);
    }
  }
  Ref<WordFreqStreamReader> queryStream;
  MatchBounds queryBounds;
  if (p.queryTree) queryStream = compiler.CompileQueryStream(p.queryTree.get(), request.queryType, queryBounds);

  const std::vector<WString> noTerms;
  const std::vector<WString>& dimensionTerms = p.dimensionTerms ? *p.dimensionTerms : noTerms;
  Ref<IndexReader> reader = p.index->GetIndexReader();
  Ref<WordFreqStreamReader> restriction;
  MatchBounds restrictionBounds;
  // A lone dimension term or a lone query is used directly as the restriction, which saves the
  // combining stream. The restriction stays null when there is no query, filter or dimension term.
  // In the remaining cases every part must match, and the bounds are combined in the same way.
  if (dimensionTerms.size() == 1 && !queryStream && !filterStream) {
    restriction = reader->GetWordFreqStream(dimensionTerms[0], p.documentFilter);
    restrictionBounds = MatchBounds::Term(reader->GetDocFreq(dimensionTerms[0]));
  } else if (dimensionTerms.empty() && !filterStream) {
    restriction = queryStream;
    restrictionBounds = queryBounds;
  } else if (!dimensionTerms.empty() || filterStream) {
    Ref<WordFreqAndStream> all = MakeRef<WordFreqAndStream>();
    std::vector<MatchBounds> parts;
    if (queryStream) {
      all->AddStream(queryStream);
      parts.push_back(queryBounds);
    }
    if (filterStream) {
      all->AddStream(filterStream);
      parts.push_back(filterBounds);
    }
    for (const WString& term : dimensionTerms) {
      all->AddStream(reader->GetWordFreqStream(term, p.documentFilter));
      parts.push_back(MatchBounds::Term(reader->GetDocFreq(term)));
    }
    // The first advance comes after the last AddStream, so that it takes account of every part.
    all->Next();
    restriction = all;
    restrictionBounds = MatchBounds::AllOf(parts);
  }

  DocumentScoreIterator candidates(p.index, words, restriction, p.index->GetNumberOfDocuments(), p.documentFilter,
                                   restrictionBounds);
  p.wordsFound = candidates.wordsFound;
  if (p.wordsFound == 0) return false;

  const size_t q = words.size();
  // A q by q table in row order; the loop below fills only the diagonal and the cells above it,
  // and MergeAfterPass1 mirrors the rest.
  p.cooccurrenceCounts.assign(q * q, 0);
  std::vector<bool> present(q);
  std::vector<int32_t> flagged;
  p.coverageConstant = CoverageConstant(p.wordsFound);
  p.hitCount = 0;
  const double averageLength =
      context.averageDocumentLength > 0.0 ? context.averageDocumentLength : double{kAverageDocumentLength};
  // Pruning skips documents below the worst kept score, which only holds
  // when the kept hits are the highest scores: relevance or hit count,
  // descending.
  const bool prune = !context.countDimensionsDuringSearch && host.GetAllowEstimatedResultCount() &&
                     (p.sortKey == kSortKeyScore || p.sortKey == kSortKeyHits) &&
                     request.sortDirection != kSortAscending;
  Ref<IDimData> dimensions;
  if (context.countDimensionsDuringSearch && !p.dimensionTable.empty()) dimensions = p.index->GetDimData();

  while (!candidates.end) {
    const int32_t local = candidates.document;
    if (context.searchFilter && !context.searchFilter->AllowDocument(p.PartitionData().GetContext(local))) {
      candidates.Next();
      continue;
    }
    // Counted before scoring, so a document counts for its dimensions even if it never enters the
    // heap, while one refused by the search filter does not.
    if (dimensions) {
      int32_t unused = 0;
      MutexGuard guard(*p.dimensionLock);
      DimensionCounts counts(p.dimensionTable, p.valuesPerDimension, unused, p.results->topicsResults);
      dimensions->CountDocument(local, counts);
    }
    ScoredHit hit;
    hit.document = local;
    hit.documentLength = p.PartitionData().GetDocumentLength(local);
    std::fill(present.begin(), present.end(), false);
    flagged.clear();
    // Each turn handles one word entry of the current document. Advance returns false once the
    // document has no more, and the outer loop then goes on from where it left the iterator,
    // without a call to Next. An entry for a word already seen adds to score and occurrences but
    // is flagged once.
    do {
      const int32_t i = candidates.wordIndex;
      hit.rawScore +=
          SaturatedScore(words[i].weight, candidates.frequency, hit.documentLength, averageLength);
      hit.occurrences += candidates.frequency;
      if (!present[i]) {
        present[i] = true;
        flagged.push_back(i);
      }
    } while (candidates.Advance());
    // Sorting puts the smaller word index first, which keeps every pair on or above the diagonal.
    // With q = 3 and words 2 and 0 present, the order becomes 0, 2 and cells 0 (0,0), 2 (0,2) and
    // 8 (2,2) go up by one.
    std::sort(flagged.begin(), flagged.end());
    for (size_t a = 0; a < flagged.size(); ++a) {
      for (size_t b = a; b < flagged.size(); ++b) ++p.cooccurrenceCounts[flagged[a] * q + flagged[b]];
    }
    // When sorting by an attribute, its value replaces the word score in both fields, so heap,
    // trim and final order compare it like any score.
    if (IsAttributeSortKey(p.sortKey)) {
      hit.rawScore = p.PartitionData().GetSortValue(local, p.sortKey);
      hit.finalScore = hit.rawScore;
    } else {
      hit.finalScore = CoverageScore(hit.rawScore, static_cast<int32_t>(flagged.size()), p.wordsFound,
                                     p.coverageConstant);
    }
    Offer(p, hit, candidates.threshold, prune);
  }
  p.candidates = candidates.MatchCount(context.searchFilter != nullptr);
  return true;
}

// Keeps the heapSize best hits, with the worst at heap[0]. A passage row belongs to a slot of the
// array, not to a document: the newcomer takes over the row of the slot it fills, so no two hits
// share one. A hit that only equals the worst does not replace it. With 7, 5 and 4 in a full heap
// of three, 4.5 drops 4 and takes its row, and the threshold, if pruning, becomes the raw score of
// the 4.5 hit.
void PartitionSearch::Offer(SearchParameters& p, ScoredHit candidate, double& threshold, bool prune) {
  const SearchContext& context = *p.context;
  ScoredHit* heap = p.hits.data();
  if (p.hitCount < p.heapSize) {
    candidate.passageRow = heap[p.hitCount].passageRow;
    heap[p.hitCount++] = candidate;
    std::push_heap(heap, heap + p.hitCount, context.hitOrder);
    return;
  }
  if (p.hitCount == 0 || !context.betterScore(heap[0].finalScore, candidate.finalScore)) return;
  std::pop_heap(heap, heap + p.hitCount, context.hitOrder);
  candidate.passageRow = heap[p.hitCount - 1].passageRow;
  heap[p.hitCount - 1] = candidate;
  std::push_heap(heap, heap + p.hitCount, context.hitOrder);
  if (prune) threshold = heap[0].rawScore;
}

// The maxima must be merged before the final ranking, which takes them over all partitions, and
// ordering comes last because the ranking changes the scores. Clearing hasWords here also turns
// off feedback and related words in BuildResults.
bool PartitionSearch::Finish(std::span<SearchParameters> records) {
  const auto started = std::chrono::steady_clock::now();
  MergeAfterPass2(records);
  SearchParameters& p = records.front();
  SearchContext& context = *p.context;
  if (p.sortKey == kSortKeyScore) {
    const RankingWeights weights = ChooseRankingWeights(p.allWordsCount, p.indexWordsFound);
    if (weights.suppressRelatedWords) context.hasWords = false;
    const ComponentMaxima maxima{p.largestProximity, p.largestBestSentenceScore, p.largestPassageScore,
                                 p.largestTermScore};
    ApplyFinalRanking(weights, maxima, std::span<ScoredHit>(p.hits.data(), p.hitCount));
  }
  OrderBestHits(p);
  std::vector<double>().swap(p.cooccurrenceRatioTable);
  // The records point into the table just released, so no pointer may stay behind.
  for (SearchParameters& r : records) r.cooccurrenceRatios = nullptr;
  OutputToLog(3, "DoSynchronize2 Time - %f", MillisecondsSince(started));
  return BuildResults(p);
}

// Sorts at least as far as the requested page, the related words and the clustering reach; hits
// beyond that may stay unordered. Start 21 with count 10 needs 30 hits. If the largest need is
// 100, 401 hits are sorted partially and 400 completely.
void OrderBestHits(SearchParameters& p) {
  const SearchContext& context = *p.context;
  const int64_t wanted = std::max<int64_t>({int64_t{context.start} - 1 + context.count, kRelatedWordHits,
                                            kMaxClusteredHits});
  const auto first = p.hits.begin();
  const auto end = first + p.hitCount;
  // A heap chooses a few best hits faster than the whole array sorts, and
  // sorts more of them slower.
  if (wanted * 4 < p.hitCount) {
    std::partial_sort(first, first + wanted, end, context.hitOrder);
  } else {
    std::sort(first, end, context.hitOrder);
  }
}

bool FeedsBack(SearchHost& host, const SearchContext& context) {
  return context.hasWords && host.GetWantRelatedWords() && host.GetAutoRelatedFeedback();
}

// With feedback on, the related words step decides the return value and no results are set up
// here. Otherwise clustering precedes the set-up, and related words are computed after it with
// their return value ignored.
bool PartitionSearch::BuildResults(SearchParameters& p) {
  SearchHost& host = search_.Host();
  SearchContext& context = *p.context;
  if (FeedsBack(host, context)) return ComputeRelatedWords(p);
  if (context.hasWords && host.GetWantRelatedWords()) {
    if (context.clusterResults) ClusterResults(p);
    const bool result = SetupSearchResults(host, p);
    ComputeRelatedWords(p);
    return result;
  }
  if (context.clusterResults) ClusterResults(p);
  return SetupSearchResults(host, p);
}

namespace {

// The trim compares keys, sign x final score, that order like the scores,
// the better one lower: plain numbers rather than calls of the search's
// order (both orders compare the scores as numbers).
double TrimKeySign(const SearchContext& context) { return context.betterScore(0.0, 1.0) ? -1.0 : 1.0; }

// Chooses the heapSize best of the `total` hits of `records` by final
// score; of the hits equal to the last one kept, those of the lower
// partitions.
void ChooseBestHits(std::span<SearchParameters> records, size_t total) {
  // Expects total to exceed heapSize and to equal the number of listed keys, otherwise the
  // selection would reach past the end. Only the verdict is stored in the records; KeepChosenHits
  // removes the hits.
  const size_t keep = static_cast<size_t>(std::max(records.front().heapSize, 0));
  if (keep == 0) {
    for (SearchParameters& r : records) r.hitCount = 0;
    return;
  }
  std::vector<double> keys;
  keys.reserve(total);
  for (const SearchParameters& r : records) keys.insert(keys.end(), r.hitKeys.begin(), r.hitKeys.end());
  std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keep - 1), keys.end());
  const double last = keys[keep - 1];
  // The keys below the bound all lie before it now.
  int64_t equalsKept = static_cast<int64_t>(keep);
  // What remains is the number of hits equal to the bound that still fit. For keys -9, -7 and -8,
  // -7, -7 with four to keep, the bound is -7 and two keys lie below it, so two equals fit: one
  // from the first partition and one from the second.
  for (size_t i = 0; i + 1 < keep; ++i) equalsKept -= keys[i] < last ? 1 : 0;
  for (SearchParameters& r : records) {
    int64_t equals = 0;
    for (double key : r.hitKeys) {
      if (!(key < last) && !(last < key)) ++equals;
    }
    r.trimmed = true;
    r.trimBound = last;
    r.trimEqualsKept = static_cast<int32_t>(std::min(equals, equalsKept));
    equalsKept -= r.trimEqualsKept;
  }
}

}  // namespace

void ListHitKeys(SearchParameters& p) {
  const double sign = TrimKeySign(*p.context);
  p.hitKeys.resize(static_cast<size_t>(std::max(p.hitCount, 0)));
  for (size_t i = 0; i < p.hitKeys.size(); ++i) p.hitKeys[i] = sign * p.hits[i].finalScore;
}

// Closes the gaps by swapping, so the passage rows of dropped hits stay in the array. The final
// scores must be unchanged since ListHitKeys, or the bound would not fit them. With bound -7 and
// one equal allowed, keys -8, -7, -7 keep the first two. The array is no heap afterwards.
void KeepChosenHits(SearchParameters& p) {
  if (!p.trimmed) return;
  p.trimmed = false;
  const double sign = TrimKeySign(*p.context);
  int32_t equalsLeft = p.trimEqualsKept;
  int32_t kept = 0;
  for (int32_t i = 0; i < p.hitCount; ++i) {
    ScoredHit& hit = p.hits[static_cast<size_t>(i)];
    const double key = sign * hit.finalScore;
    if (!(key < p.trimBound)) {
      if (p.trimBound < key || equalsLeft == 0) continue;
      --equalsLeft;
    }
    std::swap(p.hits[static_cast<size_t>(kept++)], hit);
  }
  p.hitCount = kept;
}

void MergeAfterPass1(std::span<SearchParameters> records) {
  SearchParameters& first = records[0];
  const size_t q = first.context->words->size();
  std::vector<int32_t>& counts = first.cooccurrenceCounts;
  counts.resize(q * q, 0);
  for (size_t k = 1; k < records.size(); ++k) {
    const std::vector<int32_t>& other = records[k].cooccurrenceCounts;
    if (other.size() != q * q) continue;
    for (size_t i = 0; i < q; ++i) {
      for (size_t j = i; j < q; ++j) counts[i * q + j] += other[i * q + j];
    }
  }
  for (size_t i = 0; i < q; ++i) {
    for (size_t j = i + 1; j < q; ++j) counts[j * q + i] = counts[i * q + j];
  }
  // Row i holds the share of word i's documents that also contain word j, so the table is not
  // symmetric: with word 0 in 8 documents, word 1 in 4 and both in 2, cell (0,1) is 0.25 and cell
  // (1,0) is 0.5. A word without documents keeps a row of zeros, which avoids dividing by zero.
  first.cooccurrenceRatioTable.assign(q * q, 0.0);
  for (size_t i = 0; i < q; ++i) {
    const int32_t diagonal = counts[i * q + i];
    if (diagonal == 0) continue;
    for (size_t j = 0; j < q; ++j) first.cooccurrenceRatioTable[i * q + j] = static_cast<double>(counts[i * q + j]) / diagonal;
  }
  int32_t indexWordsFound = 0;
  // The largest count is taken, not the sum, because the same word may be found in several
  // partitions.
  for (const SearchParameters& r : records) indexWordsFound = std::max(indexWordsFound, r.wordsFound);
  int64_t total = 0;
  for (size_t k = 0; k < records.size(); ++k) {
    records[k].indexWordsFound = indexWordsFound;
    records[k].cooccurrenceRatios = first.cooccurrenceRatioTable.data();
    total += records[k].hitCount;
    if (k > 0) first.candidates += records[k].candidates;
  }
  // A verdict from an earlier pass must not trim this one; when all hits fit into heapSize, none
  // is set and every hit stays.
  for (SearchParameters& r : records) r.trimmed = false;
  if (total > first.heapSize) ChooseBestHits(records, static_cast<size_t>(total));
}

// Appends the other partitions' hits to record 0 and empties their lists. Local document numbers
// become collection-wide ones by adding the base: document 7 of a partition with base 1000 becomes
// 1007. Hits beyond the size of record 0's array would be dropped, which is why the trim to
// heapSize has to come first.
void MergeAfterPass2(std::span<SearchParameters> records) {
  SearchParameters& first = records[0];
  for (size_t k = 1; k < records.size(); ++k) {
    SearchParameters& r = records[k];
    for (int32_t i = 0; i < r.hitCount && static_cast<size_t>(first.hitCount) < first.hits.size(); ++i) {
      r.hits[i].document += r.documentBase;
      // Exchanged, not copied, so that every passage row keeps one slot.
      std::swap(first.hits[first.hitCount++], r.hits[i]);
    }
    r.hitCount = 0;
    first.largestProximity = std::max(first.largestProximity, r.largestProximity);
    first.largestBestSentenceScore = std::max(first.largestBestSentenceScore, r.largestBestSentenceScore);
    first.largestPassageScore = std::max(first.largestPassageScore, r.largestPassageScore);
    first.largestTermScore = std::max(first.largestTermScore, r.largestTermScore);
    first.allWordsCount += r.allWordsCount;
  }
}

}  // namespace Toveld
