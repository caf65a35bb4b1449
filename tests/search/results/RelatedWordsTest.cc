// The related words of a search's best hits, over hand-built partition 0
// records whose hits point into a small index with stored words: which
// words qualify, how they are ranked, listed and fed back, and how a query
// word's letter case is replaced.
#include "search/results/RelatedWords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/StoredWordsSearch.h"

namespace Toveld::Testing {
namespace {

// Where a word stands in the hits that hold it: their title (weight 2f)
// or their best passage sentence (4f).
enum class Place { kTitle, kBody };

// A stored word that hits first .. first + count - 1 hold, and that `df`
// documents of the index hold.
struct HeldWord {
  std::string key;
  std::string written;
  Place place;
  int32_t first;
  int32_t count;
  int32_t df;
};

// Scores of hits first .. first + count - 1 (every other hit has 1, 1).
struct HitScores {
  int32_t first;
  int32_t count;
  double bestSentence;
  double final;
};

struct AddedWord {
  WString word;
  double weight;
};

struct RelatedWordsCase {
  const char* name;
  int32_t maxDocument;
  int32_t hits;
  std::vector<HeldWord> words;
  std::vector<FieldRecord> query{};
  std::vector<WString> related{};
  // Appended to the query words (kind kWordChosen, not counted).
  std::vector<AddedWord> added{};
  // The kinds of the query's own words afterwards; kWordChosen for all
  // when empty.
  std::vector<int32_t> queryKinds{};
  std::vector<HitScores> scores{};
  // Hit slots filled behind the hit count.
  int32_t slotsBehind = 0;
};

double Idf(int32_t n, int32_t df) { return std::log((n - df + 0.5) / (df + 0.5)); }

FieldRecord QueryWord(const WString& word, bool counted) { return FieldRecord(word, kWordChosen, counted); }

void PrintTo(const RelatedWordsCase& c, std::ostream* out) { *out << c.name; }

// Fills `search` with a case: document i is hit i.
void Build(StoredWordsSearch& search, const RelatedWordsCase& c) {
  const int32_t documents = c.hits + c.slotsBehind;
  for (int32_t d = 0; d < documents; ++d) {
    StoredWordsSearch::Sentence title;
    StoredWordsSearch::Sentence body;
    for (const HeldWord& word : c.words) {
      if (d < word.first || d >= word.first + word.count) continue;
      (word.place == Place::kTitle ? title : body).push_back({word.key, word.written});
    }
    search.AddDocument(std::move(title), std::move(body));
  }
  for (const HeldWord& word : c.words) search.SetDocFreq(UTF8ToWide(word.key), word.df);
  search.Open();
  for (int32_t d = 0; d < documents; ++d) {
    double best = 1.0;
    double final = 1.0;
    for (const HitScores& scores : c.scores) {
      if (d >= scores.first && d < scores.first + scores.count) {
        best = scores.bestSentence;
        final = scores.final;
      }
    }
    search.AddHit(d, best, final);
  }
  search.parameters.hitCount = c.hits;
  search.context.maxDocument = c.maxDocument;
  search.words = c.query;
}

class RelatedWordsTest : public testing::TestWithParam<RelatedWordsCase> {};

TEST_P(RelatedWordsTest, ListsAndFeedsBackTheWordsTypicalOfTheBestHits) {
  const RelatedWordsCase& c = GetParam();
  StoredWordsSearch search;
  Build(search, c);
  ASSERT_TRUE(ComputeRelatedWords(search.parameters));

  EXPECT_EQ(search.results.relatedWords, c.related);
  ASSERT_EQ(search.words.size(), c.query.size() + c.added.size());
  for (size_t i = 0; i < c.query.size(); ++i) {
    EXPECT_EQ(search.words[i].word, c.query[i].word);
    EXPECT_EQ(search.words[i].kind, c.queryKinds.empty() ? kWordChosen : c.queryKinds[i]) << i;
  }
  for (size_t i = 0; i < c.added.size(); ++i) {
    const FieldRecord& added = search.words[c.query.size() + i];
    EXPECT_EQ(added.word, c.added[i].word) << i;
    EXPECT_DOUBLE_EQ(added.weight, c.added[i].weight) << i;
    EXPECT_EQ(added.kind, kWordChosen);
    EXPECT_FALSE(added.counted);
  }
}

// Unless said otherwise every hit has best-sentence and final score 1, so
// f = 1 and a word weighs a = 4 in the hits' best passages, 2 in their
// titles; R = (N / df) x a x k. G values are those of
// RelatedWordLikelihood (k, T, df, N).
INSTANTIATE_TEST_SUITE_P(
    Cases, RelatedWordsTest,
    testing::Values(
        // "rare": k 2, df 3 (G 30.0 would pass) is dropped; "lynx": k 2,
        // df 5, G 27.1.
        RelatedWordsCase{.name = "RareWordIsDropped",
                         .maxDocument = 100000,
                         .hits = 20,
                         .words = {{"rare", "Rare", Place::kBody, 0, 2, 3}, {"lynx", "Lynx", Place::kBody, 2, 2, 5}},
                         .related = {u"Lynx"},
                         .added = {{u"lynx", Idf(100000, 5)}}},
        // k 11 > 20 / 2: replaced; without the query word it would be
        // listed (G 37.5, a 4).
        RelatedWordsCase{.name = "CaseVariantOfACountedQueryWordReplacesIt",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"Nile", "Nile", Place::kBody, 0, 11, 30}},
                         .query = {QueryWord(u"nile", true)},
                         .added = {{u"Nile", Idf(1000, 30)}},
                         .queryKinds = {kWordNotSearched}},
        RelatedWordsCase{.name = "CaseVariantInHalfTheHitsIsNoCandidateAndReplacesNothing",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"Nile", "Nile", Place::kBody, 0, 10, 30}},
                         .query = {QueryWord(u"nile", true)}},
        RelatedWordsCase{.name = "OnlyTheFirstQueryWordEqualButForCaseCounts",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"Nile", "Nile", Place::kBody, 0, 11, 30}},
                         .query = {QueryWord(u"nile", false), QueryWord(u"NILE", true)}},
        RelatedWordsCase{.name = "TheQueryWordItselfIsNoCandidate",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"Nile", "Nile", Place::kBody, 0, 11, 30}},
                         .query = {QueryWord(u"Nile", true)}},
        // "Lynx" sorts first (k 9, df 10, a 4, G 58.2): its form and values
        // stand; "lynx"'s (k 7, df 20, a 2, G 26.3) would stop the list.
        // The word fed back is lower-cased and weighed by its own df.
        RelatedWordsCase{.name = "WordsEqualButForCaseMakeOneCandidate",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"Lynx", "LYNX", Place::kBody, 0, 9, 10},
                                   {"lynx", "Lynx", Place::kTitle, 10, 7, 20}},
                         .related = {u"LYNX"},
                         .added = {{u"lynx", Idf(1000, 20)}}},
        // The same with capitals outside ASCII; the query word is a
        // spelling of its own.
        RelatedWordsCase{.name = "WordsEqualButForCapitalsOutsideAsciiMakeOneCandidate",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"Ärger", "ÄRGER", Place::kBody, 0, 9, 10},
                                   {"ärger", "Ärger", Place::kTitle, 10, 7, 20},
                                   {"École", "École", Place::kBody, 0, 11, 30}},
                         .query = {QueryWord(u"école", true)},
                         .related = {u"ÄRGER"},
                         .added = {{u"École", Idf(1000, 30)}, {u"ärger", Idf(1000, 20)}},
                         .queryKinds = {kWordNotSearched}},
        // "gale": a 2, G 25.5, R 1600 first; "owl" (G 35.9, R 1500) would
        // pass.
        RelatedWordsCase{.name = "WeakFirstCandidateListsNothing",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"gale", "Gale", Place::kTitle, 0, 4, 5}, {"owl", "Owl", Place::kTitle, 14, 6, 8}}},
        // "gale": a 2, G 58.2 > 30, R 1800: every candidate needs G >=
        // 29.1; "owl" (G 25.5, R 1600) is skipped, "wren" (G 35.9, R 1500)
        // is not.
        RelatedWordsCase{.name = "WeakFirstCandidateWithStrongLikelihoodTestsEveryCandidate",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"gale", "Gale", Place::kTitle, 0, 9, 10},
                                   {"owl", "Owl", Place::kTitle, 10, 4, 5},
                                   {"wren", "Wren", Place::kTitle, 14, 6, 8}},
                         .related = {u"Gale", u"Wren"},
                         .added = {{u"gale", Idf(1000, 10)}, {u"wren", Idf(1000, 8) * std::sqrt(1500.0 / 1800.0)}}},
        // R: alpha 18000, beta 1500 (weight 0.92), gamma 1200.
        RelatedWordsCase{.name = "FeedbackWeightBelowOneListsTheWordAndEndsTheExamination",
                         .maxDocument = 5000,
                         .hits = 20,
                         .words = {{"alpha", "Alpha", Place::kBody, 0, 9, 10},
                                   {"beta", "Beta", Place::kBody, 0, 15, 200},
                                   {"gamma", "Gamma", Place::kBody, 0, 12, 200}},
                         .related = {u"Alpha", u"Beta"},
                         .added = {{u"alpha", Idf(5000, 10)}}},
        // T 7: "Nile" in 4 > 7 / 2 hits is replaced; "gale" (a 2 with the
        // mean over 7 hits, G 28.2 for T 7) stops the list. The slots behind
        // the count hold both words and must not be read.
        RelatedWordsCase{.name = "SevenHits",
                         .maxDocument = 1000,
                         .hits = 7,
                         .words = {{"gale", "Gale", Place::kTitle, 0, 4, 6},
                                   {"gale", "Gale", Place::kTitle, 7, 13, 6},
                                   {"Nile", "Nile", Place::kBody, 0, 4, 30},
                                   {"Nile", "Nile", Place::kBody, 7, 13, 30}},
                         .query = {QueryWord(u"nile", true)},
                         .added = {{u"Nile", Idf(1000, 30)}},
                         .queryKinds = {kWordNotSearched},
                         .slotsBehind = 13},
        // k = T: G is minus infinity.
        RelatedWordsCase{.name = "WordEveryBestHitHoldsIsNoCandidate",
                         .maxDocument = 1000,
                         .hits = 2,
                         .words = {{"lynx", "Lynx", Place::kBody, 0, 2, 5}}},
        // df = k: G is not a number. First with a 2 (R 2000), it stops the
        // list before "owl" (G 25.0, R 1600).
        RelatedWordsCase{.name = "WordOnlyBestHitsHoldStaysAndAsWeakFirstStops",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"lynx", "Lynx", Place::kTitle, 0, 5, 5}, {"owl", "Owl", Place::kBody, 10, 6, 15}}},
        // Behind "gale" (a 2, G 58.2), the likelihood test passes "lynx",
        // whose G is not a number. Final scores 0.5 in hits 15-19 (mean
        // 0.875): R gale 2057, lynx 1143, a ratio of 5 / 9.
        RelatedWordsCase{.name = "WordOnlyBestHitsHoldPassesTheLikelihoodTest",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"gale", "Gale", Place::kTitle, 0, 9, 10}, {"lynx", "Lynx", Place::kTitle, 15, 5, 5}},
                         .related = {u"Gale", u"Lynx"},
                         .added = {{u"gale", Idf(1000, 10)}, {u"lynx", Idf(1000, 5) * std::sqrt(5.0 / 9.0)}},
                         .scores = {{15, 5, 1.0, 0.5}}},
        // Hits 0-8 have best-sentence score 0: "gale" weighs nothing (a 0,
        // G 58.2) and every R is 0. It is listed, but a word of no
        // relevance is not fed back.
        RelatedWordsCase{.name = "WordOfNoRelevanceIsListedButNotFedBack",
                         .maxDocument = 1000,
                         .hits = 20,
                         .words = {{"gale", "Gale", Place::kTitle, 0, 9, 10}},
                         .related = {u"Gale"},
                         .scores = {{0, 9, 0.0, 1.0}}}),
    [](const testing::TestParamInfo<RelatedWordsCase>& info) { return std::string(info.param.name); });

TEST(RelatedWordMaxDocFreq, IsLogarithmicAboveTenThousandDocuments) {
  const std::pair<int32_t, int32_t> cases[] = {{5000, 420}, {100000, 1000}, {10000, 820}, {10001, 800}, {0, 20}};
  for (const auto& [n, maxDf] : cases) EXPECT_EQ(RelatedWordMaxDocFreq(n), maxDf) << n;
}

TEST(RelatedWordLikelihood, FollowsTheFormulaWithItsInfinities) {
  // 2 [11 ln(0.55 / 0.03) + 20 ln(0.45 / 0.97) + 19 ln(0.019 / 0.03)
  //    + 959 ln(0.981 / 0.97)]
  EXPECT_NEAR(RelatedWordLikelihood(11, 20, 30, 1000), 37.541213194554686, 1e-9);
  const double everyHit = RelatedWordLikelihood(20, 20, 30, 1000);
  EXPECT_TRUE(std::isinf(everyHit) && everyHit < 0);
  EXPECT_TRUE(std::isnan(RelatedWordLikelihood(5, 20, 5, 1000)));
}

// "gale" (a 2, G 58.2) and "wren" qualify; see the cases above.
RelatedWordsCase TwoTitleWords() {
  return RelatedWordsCase{.name = "TwoTitleWords",
                          .maxDocument = 1000,
                          .hits = 20,
                          .words = {{"gale", "Gale", Place::kTitle, 0, 9, 10}, {"wren", "Wren", Place::kTitle, 14, 6, 8}},
                          .query = {QueryWord(u"storm", true)}};
}

TEST(ComputeRelatedWords, WithoutStoredWordsComputesAndLogsNothing) {
  for (const bool withStoredWords : {true, false}) {
    StoredWordsSearch search;
    search.withStoredWords = withStoredWords;
    Build(search, TwoTitleWords());
    CapturingLogSink log;
    {
      LogSinkScope scope(&log);
      ASSERT_TRUE(ComputeRelatedWords(search.parameters));
    }
    int32_t timings = 0;
    for (const CapturingLogSink::Line& line : log.Lines()) {
      if (line.text.rfind("Related Words - ", 0) != 0) continue;
      EXPECT_EQ(line.level, 3);
      ++timings;
    }
    EXPECT_EQ(timings, withStoredWords ? 1 : 0);
    EXPECT_EQ(search.results.relatedWords.size(), withStoredWords ? 2u : 0u);
    EXPECT_EQ(search.words.size(), withStoredWords ? 3u : 1u);
  }
}

TEST(ComputeRelatedWords, HitsWithoutScoresCountAsAverageHits) {
  StoredWordsSearch scored;
  Build(scored, TwoTitleWords());
  ASSERT_TRUE(ComputeRelatedWords(scored.parameters));
  ASSERT_EQ(scored.results.relatedWords, (std::vector<WString>{u"Gale", u"Wren"}));

  // Every best-sentence and final score 0: the means are 0, and the words
  // weigh as they do when every hit scores alike.
  RelatedWordsCase unscored = TwoTitleWords();
  unscored.scores = {{0, 20, 0.0, 0.0}};
  StoredWordsSearch search;
  Build(search, unscored);
  ASSERT_TRUE(ComputeRelatedWords(search.parameters));
  EXPECT_EQ(search.results.relatedWords, scored.results.relatedWords);
  ASSERT_EQ(search.words.size(), scored.words.size());
  for (size_t i = 0; i < search.words.size(); ++i) {
    EXPECT_EQ(search.words[i].word, scored.words[i].word);
    EXPECT_TRUE(std::isfinite(search.words[i].weight));
    EXPECT_DOUBLE_EQ(search.words[i].weight, scored.words[i].weight);
  }
}

}  // namespace
}  // namespace Toveld::Testing
