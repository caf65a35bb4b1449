/*
 * Turns word counts into scores in stages: the weight of a query word, its saturated share in one
 * document, the correction for missing words and the blend of the components. The caller carries
 * each result to the next stage, since nothing is remembered between calls. ApplyFinalRanking
 * overwrites its own input in the hits, so the maxima must be gathered before it runs, and a
 * second run would scale scores already scaled.
 */
#include "search/rank/RelevanceScoring.h"

#include <algorithm>
#include <cmath>

namespace Toveld {
namespace {

constexpr double kNoDocumentWeight = 0.001;
constexpr double kLeastWeight = 0.01;

// The share of `largest` that `value` is, scaled by `weight`; 0 when the
// component never rose above 0.
double Component(double weight, double value, double largest) {
  return largest > 0.0 ? weight * value / largest : 0.0;
}

}  // namespace

double QueryWordWeight(int32_t documentFrequency, int32_t maxDocument) {
  // Tested first, so that an empty index (0 of 0 documents) gives 0.001 and not 0.01.
  if (documentFrequency == 0) return kNoDocumentWeight;
  if (documentFrequency == maxDocument) return kLeastWeight;
  const double weight = std::log(static_cast<double>(maxDocument) / (documentFrequency + 0.5));
  // Also catches a bound of 0 (ln 0 is minus infinity) and a NaN.
  return weight >= kLeastWeight ? weight : kLeastWeight;
}

double LengthNormaliser(double documentLength, double averageLength) {
  return 0.5 + 1.5 * documentLength / averageLength;
}

double SaturatedScore(double weight, int32_t occurrences, double documentLength, double averageLength) {
  // A positive weight is approached but not reached: weight 2, 3 occurrences and the average
  // length give 2 * 3 / (3 + 2) = 1.2.
  return weight * occurrences / (occurrences + LengthNormaliser(documentLength, averageLength));
}

double CoverageConstant(int32_t wordsFound) {
  static constexpr double kTable[] = {0.0, 0.0, 1.0, 2.0, 4.0, 7.0, 10.0};
  const int32_t index = std::clamp(wordsFound, 1, 7) - 1;
  return kTable[index];
}

double CoverageScore(double rawScore, int32_t wordsPresent, int32_t wordsFound, double coverageConstant) {
  // With m equal to f the raw score is unchanged; 2 of 4 words with C = 2 turn 6 into 6 * 4 / 6 =
  // 4.
  return rawScore * (wordsPresent + coverageConstant) / (wordsFound + coverageConstant);
}

bool IsAttributeSortKey(uint16_t sortKey) { return (sortKey & 0xFF) < 0x80; }

bool HitScoreGreater(const ScoredHit& a, const ScoredHit& b) { return a.finalScore > b.finalScore; }
bool HitScoreLess(const ScoredHit& a, const ScoredHit& b) { return a.finalScore < b.finalScore; }
bool ScoreGreater(double x, double y) { return x > y; }
bool ScoreLess(double x, double y) { return x < y; }

ScoreOrders ScoreOrdersFor(int32_t sortDirection) {
  if (sortDirection == kSortAscending) return {HitScoreLess, ScoreGreater, ScoreLess};
  return {HitScoreGreater, ScoreLess, ScoreGreater};
}

double CooccurrenceDiscount(const double* ratios, std::span<const int32_t> counts, int32_t word) {
  const size_t q = counts.size();
  const size_t i = static_cast<size_t>(word);
  double discount = 0.0;
  for (size_t j = 0; j < i && j < q; ++j) {
    if (counts[j] <= 0) continue;
    // Both directions are read because the two ratios of a pair may differ: for word 2 of 3, j = 0
    // reads entries 2 and 6.
    discount = std::max({discount, ratios[j * q + i], ratios[i * q + j]});
  }
  return discount;
}

RankingWeights ChooseRankingWeights(int32_t allWordsCount, int32_t wordsFound) {
  if (allWordsCount < 2 && wordsFound < 4) return {10.0, 90.0, 50.0, 25.0, true};
  if (allWordsCount > 20) return {90.0, 10.0, 25.0, 25.0, wordsFound < 2};
  return {50.0, 50.0, 50.0, 25.0, false};
}

void ApplyFinalRanking(const RankingWeights& weights, const ComponentMaxima& maxima, std::span<ScoredHit> hits) {
  const double largestProximity = maxima.proximity > 0.0 ? maxima.proximity : 1.0;
  for (ScoredHit& hit : hits) {
    double t = Component(weights.term, hit.finalScore, maxima.term);
    hit.termScore = t;
    double b = Component(weights.bestSentence, hit.bestSentenceScore, maxima.bestSentence);
    // Equal weights come from the 50/50 choice, where the stronger component is made to lead: t =
    // 20 and b = 50 become 5 and 75, while t = 50 and b = 30 become 37.5 and 30.
    if (weights.bestSentence == weights.term) {
      if (t < 0.8 * b) {
        b *= 1.5;
        t *= 0.25;
      } else if (b < 0.8 * t) {
        t *= 0.75;
      }
    }
    const double p = Component(weights.passage, hit.passageScore, maxima.passage);
    hit.passageScore = p;
    const double x = Component(weights.proximity, hit.proximity, largestProximity);
    hit.finalScore = x + p + b + t;
  }
}

}  // namespace Toveld
