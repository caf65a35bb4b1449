// RelevanceScoring: the formulas and orders by which a ranked search scores
// and orders documents. The query preparation weighs the query words; the
// partition search scores pass 1 (length saturation and coverage), pass 2
// discounts words that come with heavier ones (co-occurrence), and
// partition 0 blends the pass-2 components into the final ranking. The
// driver picks the three comparisons once from the sort direction.
//
// Every function is pure (the final ranking writes only the hits it is
// given) and may be called from any thread. No function divides by zero:
// a component whose largest value is not above 0 contributes 0, so no NaN
// reaches an ordering.
#pragma once

#include <cstdint>
#include <span>

#include "index/IIndex.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

// The weight of a query word that `documentFrequency` of the `maxDocument`
// documents of the whole index hold: 0.001 when none does, 0.01 when every
// document number does, otherwise ln(N / (df + 0.5)) raised to at least
// 0.01. Never below 0.001.
double QueryWordWeight(int32_t documentFrequency, int32_t maxDocument);

// K(L) = 2 (0.25 + 0.75 L / A) = 0.5 + 1.5 L / A for a document of stored
// length L (its sentence count) and the average length A.
double LengthNormaliser(double documentLength, double averageLength = kAverageDocumentLength);

// sat(w, t, L) = w t / (t + K(L)): the contribution of a word of weight
// `weight` met `occurrences` times in a document of length L.
double SaturatedScore(double weight, int32_t occurrences, double documentLength,
                      double averageLength = kAverageDocumentLength);

// C(f), the coverage constant of a partition where `wordsFound` query words
// are present: 0 for 1 or 2, then 1, 2, 4, 7, and 10 for 7 or more.
// REQUIRES: wordsFound >= 1 (a partition with none never scores).
double CoverageConstant(int32_t wordsFound);

// The pass-1 final score by score or hit count: raw x (m + C) / (f + C),
// with m the query words present in the document, f the partition's words
// found and C = CoverageConstant(f). REQUIRES: 1 <= m <= f.
double CoverageScore(double rawScore, int32_t wordsPresent, int32_t wordsFound, double coverageConstant);

// Whether a SearchParameters sort key orders by an attribute's sort value:
// its low 8 bits are below 0x80. kSortKeyScore and kSortKeyHits never are.
bool IsAttributeSortKey(uint16_t sortKey);

// The comparisons; all strict (equal values compare false both ways).
bool HitScoreGreater(const ScoredHit& a, const ScoredHit& b);
bool HitScoreLess(const ScoredHit& a, const ScoredHit& b);
bool ScoreGreater(double x, double y);
bool ScoreLess(double x, double y);

// The three comparisons a search uses, chosen from the request's sort
// direction. Descending (any value but kSortAscending): hitOrder =
// HitScoreGreater, betterScore = ScoreLess, worseScore = ScoreGreater;
// ascending: HitScoreLess, ScoreGreater, ScoreLess. So a heap by hitOrder
// keeps the worst hit on top, betterScore(top, candidate) says the
// candidate beats the top, a queue by worseScore keeps the worst score on
// top, and sorting by hitOrder puts the best first.
struct ScoreOrders {
  HitOrder hitOrder;
  ScoreOrder betterScore;
  ScoreOrder worseScore;
};
ScoreOrders ScoreOrdersFor(int32_t sortDirection);

// D(i), the co-occurrence discount of query word `word` in a document:
// the largest of ratio(j, i) and ratio(i, j) over the earlier words j < i
// present in the document (counts[j] > 0); 0 when there is none. `ratios`
// is the search's Q x Q table (ratio(i, j) at i * Q + j) and `counts` holds
// one occurrence count per query word (Q = counts.size()). The word then
// counts with the factor 1 - D(i).
double CooccurrenceDiscount(const double* ratios, std::span<const int32_t> counts, int32_t word);

// The component weights of the final ranking, from the all-words count W
// (documents holding every found query word, over all partitions) and f0,
// partition 0's words found; tested in this order:
//   W < 2 and f0 < 4   best sentence 10, term 90, passage 50, no related words
//   W > 20             90, 10, 25; no related words when f0 < 2
//   otherwise          50, 50, 50; related words as before
// The proximity weight is always 25.
struct RankingWeights {
  double bestSentence;
  double term;
  double passage;
  double proximity;
  // The search's has-words flag is to be cleared, so that no related
  // words are computed for the result.
  bool suppressRelatedWords;
};
RankingWeights ChooseRankingWeights(int32_t allWordsCount, int32_t wordsFound);

// The largest pass-2 components over all partitions.
struct ComponentMaxima {
  double proximity;
  double bestSentence;
  double passage;
  double term;
};

// The final ranking, by score only: for every hit, whose final score holds
// its pass-2 term value,
//   t = Wt x term value / largest term;       stored as the term score
//   b = Wb x best sentence / largest best sentence
//   when Wb == Wt: t < 0.8 b gives b x 1.5 and t x 0.25; otherwise
//   b < 0.8 t gives t x 0.75 (the stored term score keeps t as above)
//   p = Wp x passage / largest passage;       stored as the passage score
//   x = Wx x proximity / largest proximity (a largest not above 0 counts
//       as 1)
//   final score = x + p + b + t.
// A component whose largest value is not above 0 contributes 0. The hits
// are not reordered; the caller sorts them by hitOrder.
void ApplyFinalRanking(const RankingWeights& weights, const ComponentMaxima& maxima, std::span<ScoredHit> hits);

}  // namespace Toveld
