// Randomized comparison of both scoring iterators with a brute-force walk of
// the same in-memory postings: random words over a small document space,
// some documents deleted (in every other case), and (for the score
// iterator) an optional restriction and a threshold raised during the walk,
// with the count it answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "search/rank/DocumentScoreIterator.h"
#include "search/rank/QueryHitIterator.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/MemoryIndexReader.h"
#include "tests/support/TestIndex.h"

namespace Toveld {
namespace {

using Testing::MemoryIndexReader;
using Testing::MemoryOccurrence;
using Testing::MemoryPostings;
using Testing::RefusingFilter;
using Testing::TestIndex;

// One random case. Word i is the term "w<i>"; occurrences[i] maps each of its
// documents to its (sentence, position) occurrences.
struct ScoringScene {
  using Occurrences = std::vector<std::pair<int, int>>;

  std::mt19937 rng;
  int documents;
  std::set<int> refused;
  std::vector<std::map<int, Occurrences>> occurrences;
  std::vector<FieldRecord> words;
  Ref<MemoryIndexReader> reader = MakeRef<MemoryIndexReader>();
  Ref<IIndex> index;
  Ref<ISearchDocumentFilter> filter;

  explicit ScoringScene(uint32_t seed) : rng(seed) {
    documents = Uniform(1, 80);
    for (int d = 0; d < documents && seed % 2 == 0; ++d) {
      if (Chance(0.1)) refused.insert(d);
    }
    filter = MakeRef<RefusingFilter>(refused);
    const int wordCount = Uniform(1, 5);
    occurrences.resize(wordCount);
    for (int i = 0; i < wordCount; ++i) {
      const double density = std::uniform_real_distribution<double>(0.02, 0.7)(rng);
      auto postings = std::make_shared<MemoryPostings>();
      for (int d = 0; d < documents; ++d) {
        if (!Chance(density)) continue;
        // Distinct positions; sentences grow with them.
        std::set<int> positions;
        const int count = Uniform(1, 3);
        while (static_cast<int>(positions.size()) < count) positions.insert(Uniform(0, 20));
        std::vector<MemoryOccurrence> list;
        for (int p : positions) {
          list.push_back({p, 1 + p / 6});
          occurrences[i][d].push_back({1 + p / 6, p});
        }
        postings->Add(d, list);
      }
      const WString term = u"w" + WString(1, static_cast<char16_t>(u'0' + i));
      if (postings->Size() > 0) reader->AddTerm(term, postings);
      words.emplace_back(term, Chance(0.5) ? kWordChosen : kWordStem, true);
      words.back().weight = std::uniform_real_distribution<double>(0.5, 6.0)(rng);
    }
    index = MakeRef<TestIndex>(reader, documents, std::set<int32_t>(refused.begin(), refused.end()));
  }
  int Live() const { return documents - static_cast<int>(refused.size()); }
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }

  // A restriction over a random part of the documents (listed in
  // `allowed`), or none.
  Ref<WordFreqStreamReader> MaybeRestriction(std::set<int>& allowed) {
    if (!Chance(0.4)) return nullptr;
    auto list = std::make_shared<MemoryPostings>();
    for (int d = 0; d < documents; ++d) {
      if (Chance(0.6)) {
        allowed.insert(d);
        list->Add(d, {0});
      }
    }
    return Testing::OpenStream(list);
  }
  bool Holds(size_t word, int document) const {
    return refused.count(document) == 0 && occurrences[word].count(document) != 0;
  }
  // The words of each accepted document holding any, documents ascending.
  std::map<int, std::set<int>> WordsByDocument(const std::set<int>* allowed) const {
    std::map<int, std::set<int>> byDocument;
    for (size_t i = 0; i < words.size(); ++i) {
      for (const auto& [d, list] : occurrences[i]) {
        if (Holds(i, d) && (!allowed || allowed->count(d))) byDocument[d].insert(static_cast<int>(i));
      }
    }
    return byDocument;
  }
};

// With threshold 0 the walk is exactly the brute-force one: documents
// ascending, every word present at each document once, with its frequency.
TEST(ScoringIteratorsProperty, UnprunedWalkEqualsTheBruteForceWalk) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    ScoringScene scene(seed);
    std::set<int> allowed;
    Ref<WordFreqStreamReader> restriction = scene.MaybeRestriction(allowed);
    const auto expected = scene.WordsByDocument(restriction ? &allowed : nullptr);

    DocumentScoreIterator it(scene.index, scene.words, restriction, scene.Live(), scene.filter);
    std::map<int, std::set<int>> got;
    std::vector<int> order;
    bool newDocument = true;
    while (!it.end) {
      if (newDocument) order.push_back(it.document);
      ASSERT_EQ(it.document, order.back());
      ASSERT_TRUE(got[it.document].insert(it.wordIndex).second) << "word twice at " << it.document;
      ASSERT_EQ(it.frequency, static_cast<int>(scene.occurrences[it.wordIndex].at(it.document).size()));
      ASSERT_EQ(it.documentFrequency, static_cast<int>(scene.occurrences[it.wordIndex].size()));
      newDocument = !it.Advance();
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(it.MatchCount(false), static_cast<int>(expected.size()));
    if (!expected.empty()) {
      EXPECT_GT(it.wordsFound, 0);
    }
  }
}

// With a threshold raised during the walk, every later document whose words'
// weights sum to the threshold (and that the restriction holds) is still
// visited, and every visited document gets all of its words.
TEST(ScoringIteratorsProperty, PrunedWalkVisitsEveryDocumentThatCanReachTheThreshold) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    ScoringScene scene(seed);
    std::set<int> allowed;
    Ref<WordFreqStreamReader> restriction = scene.MaybeRestriction(allowed);
    const auto expected = scene.WordsByDocument(restriction ? &allowed : nullptr);
    const int raiseAt = scene.Uniform(0, scene.documents);
    const double threshold = std::uniform_real_distribution<double>(0.5, 12.0)(scene.rng);

    DocumentScoreIterator it(scene.index, scene.words, restriction, scene.Live(), scene.filter);
    std::map<int, std::set<int>> got;
    bool newDocument = true;
    int raisedAfter = -1;
    while (!it.end) {
      if (newDocument && raisedAfter < 0 && it.document >= raiseAt) {
        it.threshold = threshold;
        raisedAfter = it.document;
      }
      got[it.document].insert(it.wordIndex);
      newDocument = !it.Advance();
    }
    for (const auto& [d, words] : got) {
      ASSERT_EQ(words, expected.at(d)) << "document " << d;
    }
    for (const auto& [d, words] : expected) {
      double sum = 0.0;
      for (int i : words) sum += scene.words[i].weight;
      if (raisedAfter < 0 || d <= raisedAfter || sum >= threshold) {
        EXPECT_TRUE(got.count(d)) << "document " << d << " with weight " << sum << " not visited";
      }
    }
    // The count: never below the documents met nor above the live ones;
    // without a restriction or deleted documents, never below what any one
    // word holds, and exact for a single word.
    for (const bool callerRefuses : {false, true}) {
      const int count = it.MatchCount(callerRefuses);
      EXPECT_GE(count, static_cast<int>(got.size()));
      EXPECT_LE(count, scene.Live());
      if (restriction || callerRefuses || !scene.refused.empty()) continue;
      for (const auto& word : scene.occurrences) {
        EXPECT_GE(count, static_cast<int>(word.size()));
      }
      if (scene.words.size() == 1) {
        EXPECT_EQ(count, static_cast<int>(expected.size()));
      }
    }
  }
}

// The hit iterator yields every occurrence of every word in the accepted
// candidates, ordered by document, sentence, position (then word), each with
// its candidate's score.
TEST(ScoringIteratorsProperty, HitsAreEveryOccurrenceInTheCandidatesInReadingOrder) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    ScoringScene scene(seed);
    std::vector<ScoredHit> candidates;
    for (int d = 0; d < scene.documents; ++d) {
      if (!scene.Chance(0.3)) continue;
      ScoredHit hit;
      hit.document = d;
      hit.finalScore = d * 0.5;
      candidates.push_back(hit);
    }
    using Hit = std::tuple<int, int, int, int>;  // document, sentence, position, word
    std::vector<Hit> expected;
    for (const ScoredHit& c : candidates) {
      for (size_t i = 0; i < scene.words.size(); ++i) {
        if (!scene.Holds(i, c.document)) continue;
        for (const auto& [sentence, position] : scene.occurrences[i].at(c.document)) {
          expected.emplace_back(c.document, sentence, position, static_cast<int>(i));
        }
      }
    }
    std::sort(expected.begin(), expected.end());

    QueryHitIterator it(scene.index, scene.words, candidates, scene.filter);
    std::vector<Hit> got;
    while (!it.end) {
      got.emplace_back(it.document, it.sentence, it.position, it.wordIndex);
      ASSERT_EQ(it.score, it.document * 0.5);
      it.NextHit();
    }
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace Toveld
