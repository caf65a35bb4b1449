#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>

#include "index/terms/SegmentEDWordStreamReader.h"
#include "runtime/Utf8.h"
#include "tests/support/WordAutomata.h"
#include "tests/support/WordListStream.h"

namespace Toveld {
namespace {

using Testing::AutomatonOf;

constexpr EditDistanceCosts kUnitCosts{1, 1, 1, 1};

std::vector<WString> Fuzzy(const Ref<const TermAutomaton>& a, const WString& term, int32_t maxDistance,
                           const EditDistanceCosts& costs = kUnitCosts) {
  SegmentEDWordStreamReader stream(a, term, maxDistance, costs);
  std::vector<WString> words;
  for (; !stream.end; stream.Next()) {
    words.push_back(stream.GetWord());
    EXPECT_EQ(stream.GetDocFreq(), 1);
  }
  return words;
}

std::set<WString> AsSet(const std::vector<WString>& words) { return {words.begin(), words.end()}; }

// The distance the enumerator charges, written straight from its
// definition: transpositions only where both prefixes have 3 or more units.
int Distance(const WString& t, const WString& w, const EditDistanceCosts& c) {
  const size_t m = t.size(), n = w.size();
  std::vector<std::vector<int>> d(m + 1, std::vector<int>(n + 1));
  for (size_t i = 0; i <= m; ++i) d[i][0] = c.deletion * static_cast<int>(i);
  for (size_t j = 0; j <= n; ++j) d[0][j] = c.insertion * static_cast<int>(j);
  for (size_t i = 1; i <= m; ++i) {
    for (size_t j = 1; j <= n; ++j) {
      int v = INT_MAX;
      if (t[i - 1] == w[j - 1]) v = d[i - 1][j - 1];
      v = std::min({v, d[i - 1][j - 1] + c.substitution, d[i - 1][j] + c.deletion, d[i][j - 1] + c.insertion});
      if (i >= 3 && j >= 3 && t[i - 2] == w[j - 1] && t[i - 1] == w[j - 2]) {
        v = std::min(v, d[i - 2][j - 2] + c.transposition);
      }
      d[i][j] = v;
    }
  }
  return d[m][n];
}

// The walk's order: ascending, except that a word comes after the words
// that extend it.
void SortInWalkOrder(std::vector<WString>& words) {
  std::sort(words.begin(), words.end(), [](const WString& x, const WString& y) {
    if (x.size() < y.size() && y.compare(0, x.size(), x) == 0) return false;
    if (y.size() < x.size() && x.compare(0, y.size(), y) == 0) return true;
    return x < y;
  });
}

TEST(EditDistanceWordStreamTest, DistanceZeroYieldsTheTermOnly) {
  Ref<const TermAutomaton> a = AutomatonOf({u"cat", u"cats", u"bat", u"ca", u"cut"});
  EXPECT_EQ(Fuzzy(a, u"cat", 0), (std::vector<WString>{u"cat"}));
  EXPECT_TRUE(Fuzzy(a, u"dog", 0).empty());
  EXPECT_TRUE(Fuzzy(a, u"", 0).empty());
}

TEST(EditDistanceWordStreamTest, TranspositionOnlyFromTheThirdUnitOn) {
  Ref<const TermAutomaton> a = AutomatonOf({u"abdc", u"acbd", u"bacd", u"ba", u"abcd"});
  // abcd -> abdc and acbd swap units at positions >= 3; bacd swaps the first two.
  EXPECT_EQ(AsSet(Fuzzy(a, u"abcd", 1)), (std::set<WString>{u"abcd", u"abdc", u"acbd"}));
  // ab -> ba: two substitutions, no transposition.
  EXPECT_TRUE(Fuzzy(a, u"ab", 1).empty());
  EXPECT_EQ(AsSet(Fuzzy(a, u"ab", 2)), (std::set<WString>{u"ba", u"abcd", u"abdc", u"acbd"}));
}

TEST(EditDistanceWordStreamTest, ALongerWordComesBeforeThePrefixItExtends) {
  Ref<const TermAutomaton> a = AutomatonOf({u"cat", u"cats", u"catsup", u"cab", u"dog"});
  EXPECT_EQ(Fuzzy(a, u"cat", 1), (std::vector<WString>{u"cab", u"cats", u"cat"}));
}

TEST(EditDistanceWordStreamTest, ADistanceAbove5LooksOneUnitAroundThePrefixLength) {
  Ref<const TermAutomaton> a = AutomatonOf({u"abcd", u"abcdx", u"abcdxy", u"abcdxyz", u"abcdxyzuv"});
  // Up to 5 the band is as wide as the distance: every extension in reach.
  EXPECT_EQ(AsSet(Fuzzy(a, u"abcd", 5)), (std::set<WString>{u"abcd", u"abcdx", u"abcdxy", u"abcdxyz", u"abcdxyzuv"}));
  // At 6 a prefix more than one unit longer than the term ends the walk:
  // abcdxy is still checked as a word, nothing below it is visited.
  EXPECT_EQ(AsSet(Fuzzy(a, u"abcd", 6)), (std::set<WString>{u"abcd", u"abcdx", u"abcdxy"}));
}

TEST(EditDistanceWordStreamTest, EachEditHasItsOwnCost) {
  Ref<const TermAutomaton> a = AutomatonOf({u"word", u"wor", u"words", u"ward", u"wrod", u"wodr", u"wards"});
  // Deletion 1, transposition 5, substitution 5, insertion 3: within 2 only
  // the deletion; within 3 the insertion too.
  const EditDistanceCosts costs{1, 5, 5, 3};
  EXPECT_EQ(AsSet(Fuzzy(a, u"word", 2, costs)), (std::set<WString>{u"word", u"wor"}));
  EXPECT_EQ(AsSet(Fuzzy(a, u"word", 3, costs)), (std::set<WString>{u"word", u"wor", u"words"}));
  // The spelling suggestion's costs: every edit costs at least 90, so 100
  // reaches one edit away only.
  const EditDistanceCosts spelling{95, 90, 100, 95};
  EXPECT_EQ(AsSet(Fuzzy(a, u"word", 100, spelling)),
            (std::set<WString>{u"word", u"wor", u"words", u"ward", u"wrod", u"wodr"}));
}

TEST(EditDistanceWordStreamTest, MatchesTheDistanceOverRandomVocabularies) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> length(1, 6);
  std::uniform_int_distribution<int> unit(0, 2);
  auto randomWord = [&] {
    WString w;
    for (int n = length(rng); n > 0; --n) w.push_back(static_cast<WChar>(u'a' + unit(rng)));
    return w;
  };
  // With unit costs and distances up to 5 the band never cuts off a word in
  // reach, so the walk finds exactly the words within the distance.
  for (int round = 0; round < 40; ++round) {
    std::set<WString> vocabulary;
    for (int i = 0; i < 60; ++i) vocabulary.insert(randomWord());
    Ref<const TermAutomaton> a = AutomatonOf({vocabulary.begin(), vocabulary.end()});
    const WString term = randomWord();
    const int maxDistance = round % 4;
    std::vector<WString> expected;
    for (const WString& w : vocabulary) {
      if (Distance(term, w, kUnitCosts) <= maxDistance) expected.push_back(w);
    }
    SortInWalkOrder(expected);
    EXPECT_EQ(Fuzzy(a, term, maxDistance), expected) << "round " << round;
  }
}

// The walk as its header defines it, over a whole table of distances: a
// word is yielded when it is within the distance and the prefix bound of
// each of its shorter prefixes is; ascending, a word after the words that
// extend it.
std::vector<WString> DefinedWalk(const std::set<WString>& vocabulary, const WString& term, int maxDistance,
                                 const EditDistanceCosts& costs) {
  const auto prefixBound = [&](const WString& prefix) {
    const int n = static_cast<int>(prefix.size());
    const int k = maxDistance <= 5 ? maxDistance : 1;
    int bound = 999;
    for (int l = std::max(n - k, 0); l <= std::min(n + k, static_cast<int>(term.size())); ++l) {
      bound = std::min(bound, Distance(term.substr(0, static_cast<size_t>(l)), prefix, costs));
    }
    return bound;
  };
  std::vector<WString> words;
  for (const WString& w : vocabulary) {
    bool reached = Distance(term, w, costs) <= maxDistance;
    for (size_t n = 1; reached && n < w.size(); ++n) reached = prefixBound(w.substr(0, n)) <= maxDistance;
    if (reached) words.push_back(w);
  }
  SortInWalkOrder(words);
  return words;
}

TEST(EditDistanceWordStreamTest, FollowsItsDefinitionForEveryCostAndDistance) {
  // Costs that let the walk skip the rows out of reach (the spelling
  // suggestion's among them) and costs that do not (a free deletion or
  // insertion, a negative edit); distances on both sides of the wide
  // prefix bound's limit.
  const EditDistanceCosts costs[] = {{95, 90, 100, 95}, {1, 5, 5, 3}, {2, 1, 3, 1}, {3, 2, 2, 7},
                                     {1, 0, 1, 1},      {0, 1, 1, 1}, {1, 1, 1, 0}, {2, 2, -1, 2}};
  const int distances[] = {0, 1, 2, 3, 4, 6, 100, 190};
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> length(1, 9);
  // Few units, so that most units are the term's; many, so that most are
  // not.
  int letters = 4;
  auto randomWord = [&] {
    WString w;
    for (int n = length(rng); n > 0; --n) w.push_back(static_cast<WChar>(u'a' + rng() % letters));
    return w;
  };
  for (int round = 0; round < 8; ++round) {
    letters = round % 2 == 0 ? 4 : 16;
    std::set<WString> vocabulary;
    for (int i = 0; i < 120; ++i) vocabulary.insert(randomWord());
    Ref<const TermAutomaton> a = AutomatonOf({vocabulary.begin(), vocabulary.end()});
    for (int t = 0; t < 3; ++t) {
      // Terms of the vocabulary and others.
      const WString term = t % 2 == 0 ? *std::next(vocabulary.begin(), static_cast<long>(rng() % vocabulary.size()))
                                      : randomWord();
      for (const EditDistanceCosts& c : costs) {
        for (const int maxDistance : distances) {
          EXPECT_EQ(Fuzzy(a, term, maxDistance, c), DefinedWalk(vocabulary, term, maxDistance, c))
              << "round " << round << " term " << ToUtf8String(term) << " distance " << maxDistance << " costs " << c.deletion << ' '
              << c.transposition << ' ' << c.substitution << ' ' << c.insertion;
        }
      }
    }
  }
}

TEST(EditDistanceWordStreamTest, LongTermsAndExtremeArgumentsStayInBounds) {
  const WString w254(254, u'q');
  Ref<const TermAutomaton> a = AutomatonOf({w254, w254.substr(0, 200) + u"r", u"q", u"qq"});
  // A term longer than any automaton word yields nothing.
  EXPECT_TRUE(Fuzzy(a, WString(255, u'q'), 3).empty());
  EXPECT_TRUE(Fuzzy(a, WString(5000, u'q'), INT_MAX).empty());
  // The longest term against the longest words, with any distance.
  EXPECT_EQ(Fuzzy(a, w254, 0), (std::vector<WString>{w254}));
  EXPECT_EQ(AsSet(Fuzzy(a, w254, INT_MAX)).size(), 4u);
  EXPECT_EQ(AsSet(Fuzzy(a, u"q", INT_MAX)).size(), 4u);
  EXPECT_TRUE(Fuzzy(a, u"q", -1).empty());
  EXPECT_TRUE(Fuzzy(a, u"q", INT_MIN).empty());
  // Costs at the edges of the range saturate instead of wrapping.
  EXPECT_EQ(Fuzzy(a, u"qq", INT_MAX - 1, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}),
            (std::vector<WString>{u"qq"}));
  // (A band of 0 around the prefix length stops the walk below 2 units.)
  EXPECT_EQ(Fuzzy(a, u"q", 0, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}), (std::vector<WString>{u"qq", u"q"}));
}

TEST(EditDistanceWordStreamTest, AnEmptyAutomatonYieldsNothing) {
  Ref<const TermAutomaton> a = AutomatonOf({});
  SegmentEDWordStreamReader stream(a, u"word", 3, kUnitCosts);
  EXPECT_TRUE(stream.end);
}

}  // namespace
}  // namespace Toveld
