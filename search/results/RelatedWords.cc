#include "search/results/RelatedWords.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "index/IndexReader.h"
#include "index/RelatedWordTable.h"
#include "runtime/Log.h"
#include "runtime/Text.h"
#include "search/records/SearchCrew.h"
#include "search/results/StoredWordsHitOf.h"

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
  // The mean best-sentence score, or 1 when the hits count as average.
  double meanBestSentence = 1.0;
  // Without a positive mean best-sentence score, a hit's share of it means
  // nothing: every hit then weighs as an average one.
  bool averageHits = true;
  // The mean final score; the hits count as average when not above 0.
  double meanFinalScore = 0.0;
};

BestHits MeasureBestHits(const SearchParameters& p) {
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
  best.averageHits = !(meanBestSentence > 0.0);
  if (!best.averageHits) best.meanBestSentence = meanBestSentence;
  best.meanFinalScore = finalSum / best.count;
  return best;
}

// Gathers the stored words near the passages of best hit `k` into `into`.
void CollectHitWords(const SearchParameters& p, const BestHits& best, IDocDataReader& storedData, size_t k,
                     RelatedWordTable& into) {
  const ScoredHit& hit = p.hits[k];
  StoredWordsHit stored = StoredWordsHitOf(hit);
  if (best.averageHits) stored.bestSentenceScore = 1.0;
  storedData.CollectWords(hit.document, into, stored, best.meanBestSentence);
}

// A word that enough best hits hold, with its document frequency in the
// whole index.
struct HeldWord {
  const WString* word = nullptr;
  const RelatedWordEntry* entry = nullptr;
  int32_t docFreq = 0;
};

void AppendHeldWords(const RelatedWordTable& table, std::vector<HeldWord>& held) {
  for (const auto& [word, entry] : table) {
    if (entry.documentCount >= kMinHitsHoldingWord) held.push_back({&word, &entry, 0});
  }
}

// Sums the document frequencies of `held` over `indexes`, one index after
// the other. A word counted in more documents than `maxDocFreq` can no
// longer qualify, and is not looked up further: its count stays above the
// bound.
void CountDocuments(std::span<IIndex* const> indexes, int32_t maxDocFreq, std::span<HeldWord> held) {
  std::vector<HeldWord*> open;
  for (HeldWord& word : held) open.push_back(&word);
  std::vector<const WString*> words;
  std::vector<int32_t> counts;
  for (IIndex* index : indexes) {
    if (open.empty()) return;
    Ref<IndexReader> reader = index->GetIndexReader();
    if (!reader) continue;
    words.clear();
    for (const HeldWord* word : open) words.push_back(word->word);
    counts.assign(words.size(), 0);
    reader->GetDocFreqs(words, counts);
    size_t kept = 0;
    for (size_t i = 0; i < open.size(); ++i) {
      open[i]->docFreq += counts[i];
      if (open[i]->docFreq <= maxDocFreq) open[kept++] = open[i];
    }
    open.resize(kept);
  }
}

// One word of one best hit's own table, listed by the task that gathered
// the hit, so that the calling thread adds the hits up reading plain arrays
// rather than the tables' nodes, which other threads wrote.
struct ListedWord {
  size_t hash;
  const WString* word;
  // The written form the hit gave it, null when none.
  const WString* form;
  double weightSum;
};

std::vector<ListedWord> ListHitWords(const RelatedWordTable& table) {
  std::vector<ListedWord> listed;
  listed.reserve(table.size());
  for (const auto& [word, entry] : table) {
    const WString* form = entry.displayForm.empty() ? nullptr : &entry.displayForm;
    listed.push_back({std::hash<WStringView>{}(word), &word, form, entry.weightSum});
  }
  return listed;
}

// A held word added up over the hits' own tables, copied out of them so
// that the tables can go.
struct HeldSum {
  WString word;
  RelatedWordEntry entry;
};

// What the search keeps of the hits' words while it ranks them.
struct GatheredWords {
  // Every hit, when one thread gathers them.
  RelatedWordTable table{100};
  // The held words added up over the hits' own tables, when the
  // partitions' readers gather them.
  std::vector<HeldSum> heldSums;
};

// Adds up the listed words of every hit in hit order, as one table
// gathering the hits in that order counts and sums them (the written form
// is the first one met), and appends the words enough hits hold to
// `held`, themselves in `gathered.heldSums`.
void AddUpHitWords(const SearchParameters& p, const std::vector<std::vector<ListedWord>>& lists,
                   GatheredWords& gathered, std::vector<HeldWord>& held) {
  struct Sum {
    const ListedWord* first;
    const WString* form;
    int32_t documentCount;
    double finalSum;
    double weightSum;
  };
  size_t total = 0;
  for (const std::vector<ListedWord>& list : lists) total += list.size();
  const size_t mask = std::bit_ceil(2 * total + 1) - 1;
  std::vector<int32_t> slots(mask + 1, -1);
  std::vector<Sum> sums;
  sums.reserve(total);
  for (size_t k = 0; k < lists.size(); ++k) {
    const double finalScore = p.hits[k].finalScore;
    for (const ListedWord& word : lists[k]) {
      size_t i = word.hash & mask;
      while (slots[i] >= 0) {
        const ListedWord& other = *sums[static_cast<size_t>(slots[i])].first;
        if (other.hash == word.hash && *other.word == *word.word) break;
        i = (i + 1) & mask;
      }
      if (slots[i] < 0) {
        slots[i] = static_cast<int32_t>(sums.size());
        sums.push_back({&word, word.form, 1, finalScore, word.weightSum});
        continue;
      }
      Sum& sum = sums[static_cast<size_t>(slots[i])];
      ++sum.documentCount;
      sum.finalSum += finalScore;
      sum.weightSum += word.weightSum;
      if (sum.form == nullptr) sum.form = word.form;
    }
  }
  const auto isHeld = [](const Sum& sum) { return sum.documentCount >= kMinHitsHoldingWord; };
  gathered.heldSums.reserve(static_cast<size_t>(std::count_if(sums.begin(), sums.end(), isHeld)));
  for (const Sum& sum : sums) {
    if (!isHeld(sum)) continue;
    HeldSum& heldSum = gathered.heldSums.emplace_back();
    heldSum.word = *sum.first->word;
    RelatedWordEntry& entry = heldSum.entry;
    if (sum.form != nullptr) entry.displayForm = *sum.form;
    entry.documentCount = sum.documentCount;
    entry.finalSum = sum.finalSum;
    entry.weightSum = sum.weightSum;
    held.push_back({&heldSum.word, &entry, 0});
  }
}

// The words that enough best hits hold, with their document frequencies,
// in word order; they and their entries live in `gathered`.
//
// With a crew and several partitions, each hit is gathered into a table of
// its own and listed, every k-th hit by partition k's stored-data reader (a
// reader serves one thread at a time), and the lists are added up in hit
// order; then as many tasks each count the documents of a share of the
// held words in every partition, and drop the tables and lists the same
// reader made (on the thread that made them, most often, where freeing
// them is cheap). Alone, one table gathers every hit and the whole index
// counts the documents.
std::vector<HeldWord> GatherHeldWords(SearchParameters& p, const BestHits& best, GatheredWords& gathered) {
  SearchContext& context = *p.context;
  const int32_t maxDocFreq = RelatedWordMaxDocFreq(context.maxDocument);
  const size_t hits = static_cast<size_t>(best.count);
  const size_t readers = HitReaders(p, hits);
  std::vector<HeldWord> held;
  if (readers <= 1) {
    for (size_t k = 0; k < hits; ++k) CollectHitWords(p, best, *p.storedData, k, gathered.table);
    AppendHeldWords(gathered.table, held);
    IIndex* const whole[] = {context.index.get()};
    CountDocuments(whole, maxDocFreq, held);
  } else {
    std::vector<RelatedWordTable> hitTables(hits);
    std::vector<std::vector<ListedWord>> lists(hits);
    ReadHits(p, hits, [&](IDocDataReader& storedData, size_t k) {
      CollectHitWords(p, best, storedData, k, hitTables[k]);
      lists[k] = ListHitWords(hitTables[k]);
    });
    AddUpHitWords(p, lists, gathered, held);
    std::vector<IIndex*> indexes;
    for (SearchParameters& record : SearchRecordsOf(p)) indexes.push_back(record.index.get());
    context.crew->Run(readers, [&](size_t t) {
      const size_t first = held.size() * t / readers;
      const size_t end = held.size() * (t + 1) / readers;
      CountDocuments(indexes, maxDocFreq, std::span<HeldWord>(held).subspan(first, end - first));
      for (size_t k = t; k < hits; k += readers) {
        RelatedWordTable().swap(hitTables[k]);
        std::vector<ListedWord>().swap(lists[k]);
      }
    });
  }
  // In word order, so that nothing below depends on the tables' hashing (a
  // query word's variants are appended in this order).
  std::sort(held.begin(), held.end(), [](const HeldWord& a, const HeldWord& b) { return *a.word < *b.word; });
  return held;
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

struct Candidates {
  std::vector<ResultEntry> entries;
  // The largest G (NaN never counts) and R of the candidates.
  double maxLikelihood = 0.0;
  double maxRelevance = 0.0;
};

// The held words that qualify, one per spelling without case, best R
// first.
Candidates RankCandidates(const std::vector<HeldWord>& held, const BestHits& best, int32_t maxDocument,
                          std::vector<FieldRecord>& words) {
  Candidates candidates;
  const int32_t maxDocFreq = RelatedWordMaxDocFreq(maxDocument);
  for (const HeldWord& h : held) {
    const WString& word = *h.word;
    const RelatedWordEntry& entry = *h.entry;
    const int32_t k = entry.documentCount;
    const int32_t docFreq = h.docFreq;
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
  const BestHits best = MeasureBestHits(p);
  GatheredWords gathered;
  const std::vector<HeldWord> held = GatherHeldWords(p, best, gathered);
  if (!held.empty()) {
    Ref<IndexReader> reader = context.index->GetIndexReader();
    const Candidates candidates = RankCandidates(held, best, context.maxDocument, *context.words);
    ChooseRelatedWords(candidates, context.maxDocument, *reader, *context.words, p.results->relatedWords);
  }
  OutputToLog(3, "Related Words - %f", MillisecondsSince(started));
  return true;
}

}  // namespace Toveld
