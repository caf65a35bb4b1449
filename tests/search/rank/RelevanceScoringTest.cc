// The scoring formulas and orders: word weights, length saturation,
// coverage, the co-occurrence discount, the final ranking's weights and
// blend, and the strictness of the comparisons in both directions.
#include "search/rank/RelevanceScoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Toveld::Testing {
namespace {

TEST(RelevanceScoringTest, WordWeights) {
  struct Case {
    int32_t df;
    int32_t maxDocument;
    double weight;
  };
  // The logarithmic rows expect ln(N / (df + 0.5)). At df = N = 1000 the quotient 1000 / 1000.5 is
  // below 1 and its logarithm negative, so the floor of 0.01 applies. A word that no document
  // holds gets 0.001, a tenth of that floor.
  const Case cases[] = {
      {0, 1000, 0.001},                        // no document holds it
      {1000, 1000, 0.01},                      // every document does
      {1, 1000, std::log(1000.0 / 1.5)},       // about 6.502
      {900, 1000, std::log(1000.0 / 900.5)},   // about 0.105
      {999, 1000, 0.01},                       // ln(1000 / 999.5) raised to the floor
      {3, 0, 0.01},                            // a bound below the frequency
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "df " << c.df << " N " << c.maxDocument);
    EXPECT_NEAR(QueryWordWeight(c.df, c.maxDocument), c.weight, 1e-9);
  }
  // Checks one weight against a literal, since the table takes its logarithms from std::log:
  // ln(666.67) is about 6.502.
  EXPECT_NEAR(QueryWordWeight(1, 1000), 6.502, 0.001);
}

TEST(RelevanceScoringTest, SaturationAndCoverage) {
  // The three values fit 0.5 + 1.5 x length / average, with an average of 10 when the second
  // argument is left out: 0.5 + 1.5 x 20 / 5 = 6.5. An empty length still leaves 0.5.
  EXPECT_DOUBLE_EQ(LengthNormaliser(10), 2.0);
  EXPECT_DOUBLE_EQ(LengthNormaliser(0), 0.5);
  EXPECT_DOUBLE_EQ(LengthNormaliser(20, 5), 6.5);
  // Both values fit weight x f / (f + normaliser): 1 x 2 / (2 + 2) = 0.5, and at length 0, 3 x 1 /
  // (1 + 0.5) = 2.
  EXPECT_DOUBLE_EQ(SaturatedScore(1.0, 2, 10), 0.5);
  EXPECT_DOUBLE_EQ(SaturatedScore(3.0, 1, 0), 2.0);

  // Entry f - 1 belongs to f found words; the constant stays at 10 from f = 7 on.
  const double table[] = {0.0, 0.0, 1.0, 2.0, 4.0, 7.0, 10.0, 10.0, 10.0};
  for (int32_t f = 1; f <= 9; ++f) EXPECT_EQ(CoverageConstant(f), table[f - 1]) << "f " << f;

  struct Case {
    int32_t found;
    int32_t present;
    double share;
  };
  // Each share is (present + C) / (found + C), with C from the table above. For 1 of 3, C is 1 and
  // the share 2 / 4; for 1 of 7, C is 10 and the share 11 / 17. With every found word present the
  // share is 1, whatever C is.
  const Case cases[] = {{3, 1, 0.5}, {3, 2, 0.75}, {2, 1, 0.5}, {7, 1, 11.0 / 17.0}, {1, 1, 1.0}, {4, 4, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.present << " of " << c.found);
    EXPECT_DOUBLE_EQ(CoverageScore(8.0, c.present, c.found, CoverageConstant(c.found)), 8.0 * c.share);
  }
}

TEST(RelevanceScoringTest, AttributeSortKeysByTheirLowByte) {
  EXPECT_FALSE(IsAttributeSortKey(kSortKeyScore));
  EXPECT_FALSE(IsAttributeSortKey(kSortKeyHits));
  EXPECT_TRUE(IsAttributeSortKey(0));
  // 0x7F and 0x80 are the two sides of the boundary; 0x1205 is an attribute key because only its
  // low byte, 0x05, is looked at.
  EXPECT_TRUE(IsAttributeSortKey(0x7F));
  EXPECT_FALSE(IsAttributeSortKey(0x80));
  EXPECT_TRUE(IsAttributeSortKey(0x1205));
}

TEST(RelevanceScoringTest, ComparisonsAreStrictInBothDirections) {
  ScoredHit low;
  low.finalScore = 1.0;
  ScoredHit high;
  high.finalScore = 2.0;
  ScoredHit same;
  same.finalScore = 1.0;

  const ScoreOrders descending = ScoreOrdersFor(kSortDescending);
  EXPECT_TRUE(descending.hitOrder(high, low));
  EXPECT_FALSE(descending.hitOrder(low, high));
  // The first argument is the score to beat and the second the candidate, in worseScore as well.
  EXPECT_TRUE(descending.betterScore(1.0, 2.0));  // the candidate 2 beats the top 1
  EXPECT_TRUE(descending.worseScore(2.0, 1.0));
  // A direction value of 7 gets the descending order.
  EXPECT_EQ(ScoreOrdersFor(7).hitOrder, descending.hitOrder);

  const ScoreOrders ascending = ScoreOrdersFor(kSortAscending);
  EXPECT_TRUE(ascending.hitOrder(low, high));
  EXPECT_FALSE(ascending.hitOrder(high, low));
  EXPECT_TRUE(ascending.betterScore(2.0, 1.0));
  EXPECT_TRUE(ascending.worseScore(1.0, 2.0));

  // A tie must be false both ways: standard sorts and heaps require a strict ordering, and a
  // comparison that answers true for equal hits makes their behaviour undefined.
  for (const ScoreOrders& orders : {descending, ascending}) {
    EXPECT_FALSE(orders.hitOrder(low, same));
    EXPECT_FALSE(orders.hitOrder(same, low));
    EXPECT_FALSE(orders.betterScore(1.0, 1.0));
    EXPECT_FALSE(orders.worseScore(1.0, 1.0));
  }
}

TEST(RelevanceScoringTest, CooccurrenceDiscountLooksAtEarlierPresentWords) {
  // ratio(i, j) at i * 3 + j.
  const double ratios[] = {1.0, 0.2, 0.6,  //
                           0.5, 1.0, 0.3,  //
                           0.1, 0.9, 1.0};
  // A count above zero marks a word as present; the 2 weighs no more than a 1. The ratios are not
  // symmetric, so both directions of a pair matter.
  const std::vector<int32_t> all = {1, 2, 1};
  EXPECT_DOUBLE_EQ(CooccurrenceDiscount(ratios, all, 0), 0.0);
  EXPECT_DOUBLE_EQ(CooccurrenceDiscount(ratios, all, 1), 0.5);  // max(ratio(0,1), ratio(1,0))
  EXPECT_DOUBLE_EQ(CooccurrenceDiscount(ratios, all, 2), 0.9);  // ratio(2,1)
  const std::vector<int32_t> withoutSecond = {1, 0, 1};
  // Without word 1 its 0.9 drops out, leaving max(ratio(0,2), ratio(2,0)) = max(0.6, 0.1).
  EXPECT_DOUBLE_EQ(CooccurrenceDiscount(ratios, withoutSecond, 2), 0.6);
  const std::vector<int32_t> alone = {0, 0, 1};
  EXPECT_DOUBLE_EQ(CooccurrenceDiscount(ratios, alone, 2), 0.0);
}

TEST(RelevanceScoringTest, RankingWeightsByAllWordsCountAndWordsFound) {
  struct Case {
    int32_t allWords;
    int32_t found;
    double best, term, passage;
    bool suppress;
  };
  // The rows sit on both sides of the limits: f0 of 3 and 4, f0 of 1 and 2, and W = 20, which is
  // not yet above 20.
  const Case cases[] = {
      {1, 3, 10, 90, 50, true},    // W < 2 and f0 < 4
      {1, 4, 50, 50, 50, false},   // f0 too large for the first row
      {25, 1, 90, 10, 25, true},   // W > 20, f0 < 2
      {25, 2, 90, 10, 25, false},  // W > 20
      {20, 2, 50, 50, 50, false},  // otherwise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "W " << c.allWords << " f0 " << c.found);
    const RankingWeights weights = ChooseRankingWeights(c.allWords, c.found);
    EXPECT_EQ(weights.bestSentence, c.best);
    EXPECT_EQ(weights.term, c.term);
    EXPECT_EQ(weights.passage, c.passage);
    EXPECT_EQ(weights.proximity, 25.0);
    EXPECT_EQ(weights.suppressRelatedWords, c.suppress);
  }
}

TEST(RelevanceScoringTest, FinalRankingBlendsTheComponents) {
  // 5 and 5 fall under the last case of the choice: 50 for best sentence, term and passage, 25 for
  // proximity. Equal term and sentence weights are what bring the blend rules into play.
  const RankingWeights even = ChooseRankingWeights(5, 5);
  // Largest values chosen so that t = 10, b = 30, p = 20 and x = 5.
  const ComponentMaxima maxima{4.0, 5.0, 10.0, 50.0};
  std::vector<ScoredHit> hits(3);
  hits[0].finalScore = 10.0;  // term value: t = 50 x 10 / 50 = 10
  hits[0].bestSentenceScore = 3.0;  // b = 50 x 3 / 5 = 30
  hits[0].passageScore = 4.0;       // p = 50 x 4 / 10 = 20
  hits[0].proximity = 0.8;          // x = 25 x 0.8 / 4 = 5
  hits[1].finalScore = 50.0;        // t = 50; b = 10 < 0.8 t: t x 0.75
  hits[1].bestSentenceScore = 1.0;
  hits[2].finalScore = 40.0;        // t = 40, b = 40: neither rule
  hits[2].bestSentenceScore = 4.0;
  // finalScore is both input and output: it brings in the raw term value and is overwritten with
  // the blended sum, so each hit can be ranked only once.
  ApplyFinalRanking(even, maxima, hits);

  EXPECT_DOUBLE_EQ(hits[0].termScore, 10.0);  // stored before the blend
  EXPECT_DOUBLE_EQ(hits[0].passageScore, 20.0);
  // b = 30 far exceeds t = 10, so b is raised by half to 45 and t cut to a quarter, 2.5; with x =
  // 5 and p = 20 the sum is 72.5.
  EXPECT_DOUBLE_EQ(hits[0].finalScore, 5.0 + 20.0 + 45.0 + 2.5);  // b = 45, t = 2.5
  EXPECT_DOUBLE_EQ(hits[1].termScore, 50.0);
  EXPECT_DOUBLE_EQ(hits[1].finalScore, 10.0 + 37.5);
  EXPECT_DOUBLE_EQ(hits[2].finalScore, 80.0);

  // Uneven weights skip the blend rules.
  std::vector<ScoredHit> uneven(1);
  uneven[0].finalScore = 10.0;
  uneven[0].bestSentenceScore = 3.0;
  // Here the term weight is 90 and the sentence weight 10, so t = 18 and b = 6 add up to 24. The
  // rule for b < 0.8 t would have cut t to 13.5.
  ApplyFinalRanking(ChooseRankingWeights(1, 1), maxima, uneven);
  EXPECT_DOUBLE_EQ(uneven[0].finalScore, 90.0 * 10 / 50 + 10.0 * 3 / 5);
}

TEST(RelevanceScoringTest, AComponentThatNeverRoseContributesNothing) {
  const ComponentMaxima zero{0.0, 0.0, 0.0, 0.0};
  std::vector<ScoredHit> hits(2);
  hits[0].proximity = 2.0;  // the proximity maximum counts as 1
  // Dividing by these maxima as they stand would give 0 / 0, a NaN, which compares false with
  // everything and would upset the sorting of hits.
  ApplyFinalRanking(ChooseRankingWeights(5, 5), zero, hits);
  for (const ScoredHit& hit : hits) {
    EXPECT_FALSE(std::isnan(hit.finalScore));
    EXPECT_FALSE(std::isnan(hit.termScore));
    EXPECT_FALSE(std::isnan(hit.passageScore));
  }
  // 25 x 2 / 1 = 50, all of it from proximity.
  EXPECT_DOUBLE_EQ(hits[0].finalScore, 50.0);
  EXPECT_DOUBLE_EQ(hits[1].finalScore, 0.0);
  EXPECT_FALSE(HitScoreGreater(hits[1], hits[1]));
}

}  // namespace
}  // namespace Toveld::Testing
