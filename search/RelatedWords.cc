#include "search/RelatedWords.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "index/IndexReader.h"
#include "index/RelatedWordTable.h"
#include "runtime/Log.h"
#include "runtime/Text.h"
#include "search/SearchCrew.h"
#include "search/StoredWordsHitOf.h"

// The likelihood below depends on infinities and NaNs behaving as IEEE
// says; these options let the compiler assume they never occur.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "related words need IEEE infinities and NaNs: build without -ffast-math and -ffinite-math-only"
#endif

namespace Toveld {

namespace {

// A word must be held by this many best hits and this many documents.
constexpr int32_t kMinHitsHoldingWord = 2;
constexpr int32_t kMinDocFreq = 5;
// G below this: not clearly more frequent among the best hits.
constexpr double kMinLikelihood = 20.0;
// A best candidate weighing less than this in its hits counts only when
// its G is above kStrongLikelihood; the others must then reach
// kLikelihoodShare of the largest G.
constexpr double kWeakMeanWeight = 2.5;
constexpr double kStrongLikelihood = 30.0;
constexpr double kLikelihoodShare = 0.5;
// Candidates below this share of the largest R end the list.
constexpr double kRelevanceShare = 0.05;
// A listed word is added to the query only with at least this weight.
constexpr double kMinFeedbackWeight = 1.0;

// The Robertson-Sparck Jones weight of a word `docFreq` documents hold.
double InverseDocFreq(int32_t maxDocument, int32_t docFreq) {
  return std::log((maxDocument - docFreq + 0.5) / (docFreq + 0.5));
}

// What the ranking knows of the best hits.
struct BestHits {
  int32_t count = 0;
  // The mean final score; the hits count as average when not above 0.
  double meanFinalScore = 0.0;
};

// Adds one hit's table (gathered alone) to the search's. The entry of a
// word new to the search's table moves over as it is: added to an empty
// entry it would stay the same.
void AddHitWords(RelatedWordTable&& hitWords, RelatedWordTable& table) {
  for (auto it = hitWords.begin(); it != hitWords.end();) {
    const auto found = table.find(it->first);
    if (found == table.end()) {
      table.insert(hitWords.extract(it++));
      continue;
    }
    RelatedWordEntry& entry = found->second;
    const RelatedWordEntry& gathered = it->second;
    entry.documentCount += gathered.documentCount;
    entry.finalSum += gathered.finalSum;
    entry.lastDocument = gathered.lastDocument;
    entry.weightSum += gathered.weightSum;
    entry.lastWeight = gathered.lastWeight;
    if (entry.displayForm.empty()) entry.displayForm = gathered.displayForm;
    ++it;
  }
}

// Gathers the stored words near the best hits' passages. With a crew and
// several partitions, each hit is gathered into a table of its own, every
// k-th hit by partition k's stored-data reader (a reader serves one thread
// at a time), and the tables are added up in hit order.
BestHits CollectBestHitWords(SearchParameters& p, RelatedWordTable& table) {
  BestHits best;
  best.count = std::min(p.hitCount, kRelatedWordHits);
  if (best.count == 0) return best;
  double bestSentenceSum = 0.0;
  double finalSum = 0.0;
  for (int32_t k = 0; k < best.count; ++k) {
    bestSentenceSum += p.hits[static_cast<size_t>(k)].bestSentenceScore;
    finalSum += p.hits[static_cast<size_t>(k)].finalScore;
  }
  const double meanBestSentence = bestSentenceSum / best.count;
  best.meanFinalScore = finalSum / best.count;
  // Without a positive mean, a hit's share of it means nothing: every hit
  // then weighs as an average one.
  const bool averageHits = !(meanBestSentence > 0.0);
  const auto collect = [&](IDocDataReader& storedData, size_t k, RelatedWordTable& into) {
    const ScoredHit& hit = p.hits[k];
    StoredWordsHit stored = StoredWordsHitOf(hit);
    if (averageHits) stored.bestSentenceScore = 1.0;
    storedData.CollectWords(hit.document, into, stored, averageHits ? 1.0 : meanBestSentence);
  };
  const size_t hits = static_cast<size_t>(best.count);
  if (HitReaders(p, hits) <= 1) {
    for (size_t k = 0; k < hits; ++k) collect(*p.storedData, k, table);
    return best;
  }
  std::vector<RelatedWordTable> hitWords(hits);
  ReadHits(p, hits, [&](IDocDataReader& storedData, size_t k) { collect(storedData, k, hitWords[k]); });
  size_t gathered = 0;
  for (const RelatedWordTable& words : hitWords) gathered += words.size();
  table.reserve(gathered);
  for (RelatedWordTable& words : hitWords) AddHitWords(std::move(words), table);
  return best;
}

// When `word` equals a query word but for letter case (the first such),
// replaces a counted query word that most best hits write otherwise, and
// answers true: such a word is no candidate.
bool IsQueryWordVariant(const WString& word, int32_t inHits, int32_t docFreq, int32_t hits, int32_t maxDocument,
                        std::vector<FieldRecord>& words) {
  for (FieldRecord& queryWord : words) {
    if (!EqualsNoCase(queryWord.word, word)) continue;
    if (queryWord.counted && queryWord.word != word && inHits > hits / 2) {
      queryWord.kind = kWordNotSearched;
      FieldRecord written(word, kWordChosen, false);
      written.weight = InverseDocFreq(maxDocument, docFreq);
      words.push_back(std::move(written));
    }
    return true;
  }
  return false;
}

// The document frequencies of `words` in `index`.
std::vector<int32_t> DocumentFrequenciesIn(IIndex& index, const std::vector<const WString*>& words) {
  std::vector<int32_t> counts(words.size(), 0);
  Ref<IndexReader> reader = index.GetIndexReader();
  if (!reader) return counts;
  reader->GetDocFreqs(words, counts);
  return counts;
}

// The document frequencies of `words` in the whole index. With several
// partitions and a crew, each partition's index is looked up as a task of
// its own and the counts are summed.
std::vector<int32_t> DocumentFrequencies(SearchParameters& p, const std::vector<const WString*>& words) {
  SearchContext& context = *p.context;
  if (context.crew == nullptr || p.partitionCount <= 1 || words.empty()) {
    return DocumentFrequenciesIn(*context.index, words);
  }
  const std::span<SearchParameters> records = SearchRecordsOf(p);
  std::vector<std::vector<int32_t>> parts(records.size());
  context.crew->Run(records.size(),
                    [&](size_t k) { parts[k] = DocumentFrequenciesIn(*records[k].index, words); });
  std::vector<int32_t> counts(words.size(), 0);
  for (const std::vector<int32_t>& part : parts) {
    for (size_t i = 0; i < words.size(); ++i) counts[i] += part[i];
  }
  return counts;
}

struct Candidates {
  std::vector<ResultEntry> entries;
  // The largest G (NaN never counts) and R of the candidates.
  double maxLikelihood = 0.0;
  double maxRelevance = 0.0;
};

// The table's words that qualify, one per spelling without case, best R
// first.
Candidates RankCandidates(const RelatedWordTable& table, const BestHits& best, int32_t maxDocument,
                          SearchParameters& p, std::vector<FieldRecord>& words) {
  Candidates candidates;
  const int32_t maxDocFreq = RelatedWordMaxDocFreq(maxDocument);
  // In word order, so that nothing below depends on the table's hashing
  // (a query word's variants are appended in this order).
  std::vector<std::pair<const WString*, const RelatedWordEntry*>> heldPairs;
  for (const auto& [word, entry] : table) {
    if (entry.documentCount >= kMinHitsHoldingWord) heldPairs.emplace_back(&word, &entry);
  }
  std::sort(heldPairs.begin(), heldPairs.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
  std::vector<const WString*> held;
  std::vector<const RelatedWordEntry*> heldEntries;
  for (const auto& [word, entry] : heldPairs) {
    held.push_back(word);
    heldEntries.push_back(entry);
  }
  const std::vector<int32_t> docFreqs = DocumentFrequencies(p, held);
  for (size_t h = 0; h < held.size(); ++h) {
    const WString& word = *held[h];
    const RelatedWordEntry& entry = *heldEntries[h];
    const int32_t k = entry.documentCount;
    const int32_t docFreq = docFreqs[h];
    if (docFreq < kMinDocFreq || docFreq > maxDocFreq) continue;
    if (IsQueryWordVariant(word, k, docFreq, best.count, maxDocument, words)) continue;
    const double likelihood = RelatedWordLikelihood(k, best.count, docFreq, maxDocument);
    // A G that is not a number is not below the bound, and stays.
    if (likelihood < kMinLikelihood) continue;
    if (likelihood > candidates.maxLikelihood) candidates.maxLikelihood = likelihood;
    const double meanWeight = entry.weightSum / k;
    const double finalShare = best.meanFinalScore > 0.0 ? entry.finalSum / (k * best.meanFinalScore) : 1.0;
    const double relevance = (static_cast<double>(maxDocument) / docFreq) * meanWeight * finalShare * k;
    candidates.maxRelevance = std::max(candidates.maxRelevance, relevance);
    candidates.entries.emplace_back(word, entry.displayForm, relevance, meanWeight, likelihood);
  }

  // Of the words equal but for case, the first in ordinal order stands for
  // all, lower-cased (ordinal order between them keeps the choice the same
  // from run to run).
  std::vector<ResultEntry>& entries = candidates.entries;
  std::sort(entries.begin(), entries.end(), [](const ResultEntry& a, const ResultEntry& b) {
    const int order = CompareNoCase(a.word, b.word);
    return order != 0 ? order < 0 : a.word < b.word;
  });
  std::vector<ResultEntry> distinct;
  for (ResultEntry& entry : entries) {
    if (!distinct.empty() && EqualsNoCase(distinct.back().word, entry.word)) continue;
    ToLowerInPlace(entry.word);
    distinct.push_back(std::move(entry));
  }
  std::stable_sort(distinct.begin(), distinct.end(),
                   [](const ResultEntry& a, const ResultEntry& b) { return a.relevance > b.relevance; });
  entries = std::move(distinct);
  return candidates;
}

// Lists the best candidates and feeds the heavy ones back into the query.
void ChooseRelatedWords(const Candidates& candidates, int32_t maxDocument, IndexReader& reader,
                        std::vector<FieldRecord>& words, std::vector<WString>& relatedWords) {
  const std::vector<ResultEntry>& entries = candidates.entries;
  const size_t examined = std::min(entries.size(), static_cast<size_t>(kMaxExaminedRelatedWords));
  bool testLikelihood = false;
  for (size_t i = 0; i < examined; ++i) {
    const ResultEntry& candidate = entries[i];
    if (i == 0 && candidate.meanWeight < kWeakMeanWeight) {
      // A weak best candidate stands only on a strong likelihood, and then
      // so must every other.
      if (!(candidate.likelihood > kStrongLikelihood)) return;
      testLikelihood = true;
    }
    if (testLikelihood && candidate.likelihood < kLikelihoodShare * candidates.maxLikelihood) continue;
    if (candidate.relevance < kRelevanceShare * candidates.maxRelevance) return;
    relatedWords.push_back(candidate.displayForm);
    const int32_t docFreq = reader.GetDocFreq(candidate.word);
    if (docFreq <= 0) continue;
    // Candidates of no relevance at all (every R 0) carry no weight.
    const double bestRelevance = entries[0].relevance;
    const double share = bestRelevance > 0.0 ? candidate.relevance / bestRelevance : 0.0;
    const double weight = InverseDocFreq(maxDocument, docFreq) * std::sqrt(share);
    if (weight < kMinFeedbackWeight) return;
    FieldRecord added(candidate.word, kWordChosen, false);
    added.weight = weight;
    words.push_back(std::move(added));
  }
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int32_t RelatedWordMaxDocFreq(int32_t maxDocument) {
  if (maxDocument > 10000) return static_cast<int32_t>(200.0 * std::log10(static_cast<double>(maxDocument)));
  return static_cast<int32_t>(0.08 * maxDocument + 20.0);
}

double RelatedWordLikelihood(int32_t inHits, int32_t hits, int32_t docFreq, int32_t maxDocument) {
  const double k = inHits;
  const double t = hits;
  const double df = docFreq;
  const double n = maxDocument;
  const double p = df / n;
  const double p1 = k / t;
  const double p2 = (df - k) / n;
  // Nothing may be simplified away: 0 x ln 0 must stay not a number.
  return 2.0 * (k * std::log(p1 / p) + t * std::log((1.0 - p1) / (1.0 - p)) + (df - k) * std::log(p2 / p) +
                (n - df - k) * std::log((1.0 - p2) / (1.0 - p)));
}

bool ComputeRelatedWords(SearchParameters& p) {
  const auto started = std::chrono::steady_clock::now();
  if (!p.storedData || !p.storedData->HasStoredWords()) return true;
  SearchContext& context = *p.context;
  RelatedWordTable table(100);
  const BestHits best = CollectBestHitWords(p, table);
  if (!table.empty()) {
    Ref<IndexReader> reader = context.index->GetIndexReader();
    const Candidates candidates = RankCandidates(table, best, context.maxDocument, p, *context.words);
    ChooseRelatedWords(candidates, context.maxDocument, *reader, *context.words, p.results->relatedWords);
  }
  OutputToLog(3, "Related Words - %f", MillisecondsSince(started));
  return true;
}

}  // namespace Toveld
