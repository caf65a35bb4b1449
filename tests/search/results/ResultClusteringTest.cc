// Result clustering over hand-built best hits of a small index with stored
// words: which words start phrases, when phrases join, which labels a
// cluster keeps, and how many hits and clusters take part.
#include "search/results/ResultClustering.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/Utf8.h"
#include "tests/support/StoredWordsSearch.h"

namespace Toveld::Testing {
namespace {

using Clusters = std::vector<std::vector<WString>>;

// A run of consecutive words ("red fox") that hits first .. first +
// count - 1 hold in their best passage; each word's written form is
// capitalised.
struct HeldPhrase {
  std::string words;
  int32_t first;
  int32_t count;
};

// `hits` hits on documents 0 .. hits - 1 holding `phrases`. Every word is
// held by 10 documents of the index unless `docFreqs` says otherwise.
void Build(StoredWordsSearch& search, int32_t hits, const std::vector<HeldPhrase>& phrases,
           const std::map<WString, int32_t>& docFreqs = {}) {
  std::map<WString, int32_t> terms;
  for (int32_t d = 0; d < hits; ++d) {
    StoredWordsSearch::Sentence body;
    for (const HeldPhrase& phrase : phrases) {
      if (d < phrase.first || d >= phrase.first + phrase.count) continue;
      std::istringstream words(phrase.words);
      bool continues = false;
      for (std::string word; words >> word; continues = true) {
        std::string written = word;
        written[0] = static_cast<char>(written[0] - 'a' + 'A');
        body.push_back({word, written, continues});
        terms.emplace(WidenLatin1(word), 10);
      }
    }
    search.AddDocument({}, std::move(body));
  }
  for (const auto& [term, df] : docFreqs) terms[term] = df;
  for (const auto& [term, df] : terms) search.SetDocFreq(term, df);
  search.Open();
  for (int32_t d = 0; d < hits; ++d) search.AddHit(d);
}

Clusters ClusterOf(int32_t hits, const std::vector<HeldPhrase>& phrases, const std::map<WString, int32_t>& docFreqs = {}) {
  StoredWordsSearch search;
  Build(search, hits, phrases, docFreqs);
  EXPECT_TRUE(ClusterResults(search.parameters));
  return search.results.clusters;
}

TEST(ClusterResults, OnlyWordsSomeButNotMostHitsAndFiveDocumentsHoldStartPhrases) {
  // Of 20 hits at most 20 / 2 + 1 = 11 may hold a starting word.
  const Clusters clusters = ClusterOf(20,
                                      {{"every", 0, 20},
                                       {"twelve", 0, 12},
                                       {"eleven", 0, 11},
                                       {"once", 19, 1},
                                       {"scarce", 12, 6},
                                       {"kept", 12, 6}},
                                      {{u"scarce", 4}, {u"kept", 5}});
  EXPECT_EQ(clusters, (Clusters{{u"Eleven"}, {u"Kept"}}));
}

TEST(ClusterResults, PhrasesJoinWhenTheyShareMoreThanHalfOfTheHitsOfEach) {
  // The first word met is "oak"; its phrases are candidates before "elm"'s.
  struct Case {
    const char* name;
    std::vector<HeldPhrase> phrases;
    Clusters clusters;
  };
  const Case cases[] = {
      {"3 of 6 and 3 of 6", {{"oak", 0, 6}, {"elm", 3, 6}}, {{u"Oak"}, {u"Elm"}}},
      {"4 of 8 and 4 of 5", {{"oak", 0, 8}, {"elm", 4, 5}}, {{u"Oak"}, {u"Elm"}}},
      {"4 of 5 and 4 of 8", {{"oak", 0, 5}, {"elm", 1, 8}}, {{u"Elm"}, {u"Oak"}}},
      // The wordless candidates go; "Elm" stays, covering 2 hits fewer and
      // sharing no word with "Oak".
      {"4 of 6 and 4 of 4", {{"oak", 0, 6}, {"elm", 1, 4}}, {{u"Oak", u"Elm"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ClusterOf(20, c.phrases), c.clusters) << c.name;
}

TEST(ClusterResults, APhraseLabelsTheClusterOfItsWords) {
  EXPECT_EQ(ClusterOf(10, {{"red fox", 0, 4}, {"owl", 5, 3}}), (Clusters{{u"Red Fox"}, {u"Owl"}}));
}

TEST(ClusterResults, OnlyTheFirstThirtyHitsTakePart) {
  EXPECT_EQ(ClusterOf(40, {{"early", 25, 10}, {"late", 30, 10}}), (Clusters{{u"Early"}}));
}

// Twelve words, each held by hits of its own: nine by 2 hits (score 4),
// then two by 3 (6) and one by 4 (8).
std::vector<HeldPhrase> TwelveSeparateWords() {
  std::vector<HeldPhrase> phrases;
  int32_t hit = 0;
  for (const char* word : {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"}) {
    phrases.push_back({word, hit, 2});
    hit += 2;
  }
  phrases.push_back({"three", hit, 3});
  phrases.push_back({"trio", hit + 3, 3});
  phrases.push_back({"four", hit + 6, 4});
  return phrases;
}

TEST(ClusterResults, AtMostTenClustersBestFirst) {
  EXPECT_EQ(ClusterOf(30, TwelveSeparateWords()),
            (Clusters{{u"Four"}, {u"Three"}, {u"Trio"}, {u"W1"}, {u"W2"}, {u"W3"}, {u"W4"}, {u"W5"}, {u"W6"}, {u"W7"}}));
}

TEST(ClusterResults, FewerThanTwoHitsGiveNoCluster) {
  for (const int32_t hits : {0, 1}) EXPECT_TRUE(ClusterOf(hits, {{"red fox", 0, 1}}).empty()) << hits;
}

TEST(ClusterResults, TheSameHitsGiveTheSameClustersInTheSameOrder) {
  std::vector<HeldPhrase> phrases = TwelveSeparateWords();
  phrases.push_back({"red fox den", 0, 5});
  phrases.push_back({"fox den", 3, 6});
  phrases.push_back({"oak", 10, 6});
  phrases.push_back({"elm", 12, 4});
  StoredWordsSearch search;
  Build(search, 30, phrases);
  ASSERT_TRUE(ClusterResults(search.parameters));
  const Clusters first = search.results.clusters;
  ASSERT_EQ(first.size(), 10u);
  search.results.clusters.clear();
  ASSERT_TRUE(ClusterResults(search.parameters));
  EXPECT_EQ(search.results.clusters, first);
  EXPECT_EQ(ClusterOf(30, phrases), first);
}

}  // namespace
}  // namespace Toveld::Testing
