// The document score iterator: the pairs of the scoring walk, the
// restriction, pruning with its estimate, and the words that get a stream.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "search/rank/DocumentScoreIterator.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/MemoryIndexReader.h"
#include "tests/support/TestIndex.h"

namespace Toveld {
namespace {

using Testing::MakePostings;
using Testing::MemoryIndexReader;
using Testing::RefusingFilter;
using Testing::TestIndex;

struct Pair {
  int document;
  int word;
  friend bool operator==(const Pair&, const Pair&) = default;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << "(" << p.document << ", " << p.word << ")"; }

// The pairs from the current one on; `advances` gets what each Advance
// answered.
std::vector<Pair> Walk(DocumentScoreIterator& it, std::vector<bool>* advances = nullptr) {
  std::vector<Pair> pairs;
  while (!it.end) {
    pairs.push_back({it.document, it.wordIndex});
    bool same = it.Advance();
    if (advances) advances->push_back(same);
  }
  return pairs;
}

class DocumentScoreIteratorTest : public ::testing::Test {
 protected:
  void AddTerm(const WString& term, std::initializer_list<std::pair<int, std::vector<int>>> documents) {
    reader->AddTerm(term, MakePostings(documents));
  }
  void AddWord(const WString& word, double weight = 1.0, int32_t kind = kWordChosen) {
    words.emplace_back(word, kind, true);
    words.back().weight = weight;
  }
  std::unique_ptr<DocumentScoreIterator> Make(Ref<WordFreqStreamReader> restriction = nullptr) {
    return std::make_unique<DocumentScoreIterator>(index, words, std::move(restriction), kDocuments, filter);
  }
  static Ref<WordFreqStreamReader> Restriction(std::initializer_list<std::pair<int, std::vector<int>>> documents) {
    return Testing::OpenStream(MakePostings(documents));
  }

  static constexpr int32_t kDocuments = 10;
  Ref<MemoryIndexReader> reader = MakeRef<MemoryIndexReader>();
  Ref<IIndex> index = MakeRef<TestIndex>(reader, kDocuments);
  Ref<RefusingFilter> filter = MakeRef<RefusingFilter>();
  std::vector<FieldRecord> words;
};

// Words a (documents 1, 3) and b (3, 4), threshold 0.
class PartExampleTest : public DocumentScoreIteratorTest {
 protected:
  PartExampleTest() {
    AddTerm(u"a", {{1, {0, 4}}, {3, {2}}});
    AddTerm(u"b", {{3, {1, 5, 7}}, {4, {0}}});
    AddWord(u"a");
    AddWord(u"b");
  }
};

TEST_F(PartExampleTest, PairsComeByDocumentAndAdvanceSaysWhenTheDocumentChanges) {
  auto it = Make();
  EXPECT_EQ(it->wordsFound, 2);
  ASSERT_FALSE(it->end);
  EXPECT_EQ(it->frequency, 2);
  EXPECT_EQ(it->documentFrequency, 2);
  std::vector<bool> advances;
  EXPECT_EQ(Walk(*it, &advances), (std::vector<Pair>{{1, 0}, {3, 0}, {3, 1}, {4, 1}}));
  EXPECT_EQ(advances, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(it->MatchCount(false), 3);
}

TEST_F(PartExampleTest, FrequenciesAreThoseOfTheWordAtTheDocument) {
  auto it = Make();
  ASSERT_TRUE(!it->Advance() && it->document == 3 && it->wordIndex == 0);
  EXPECT_EQ(it->frequency, 1);
  ASSERT_TRUE(it->Advance() && it->wordIndex == 1);
  EXPECT_EQ(it->frequency, 3);
}

TEST_F(PartExampleTest, NextLeavesTheDocumentAndTakesItOutOfTheCount) {
  auto it = Make();
  ASSERT_FALSE(it->Advance());
  ASSERT_EQ((Pair{it->document, it->wordIndex}), (Pair{3, 0}));
  it->Next();
  EXPECT_EQ(Walk(*it), (std::vector<Pair>{{4, 1}}));
  EXPECT_EQ(it->MatchCount(false), 2);
}

TEST_F(PartExampleTest, ARestrictionLimitsTheWalkToItsDocuments) {
  auto it = Make(Restriction({{3, {0}}}));
  EXPECT_EQ(it->wordsFound, 2);
  EXPECT_EQ(Walk(*it), (std::vector<Pair>{{3, 0}, {3, 1}}));
  EXPECT_EQ(it->MatchCount(false), 1);
}

TEST_F(PartExampleTest, ARestrictionSharingNoDocumentEndsTheIteratorWithNoWordFound) {
  for (Ref<WordFreqStreamReader> restriction :
       {Restriction({{0, {0}}, {2, {0}}, {7, {0}}}), Ref<WordFreqStreamReader>(MakeRef<WordFreqEmptyStream>())}) {
    auto it = Make(restriction);
    EXPECT_TRUE(it->end);
    EXPECT_EQ(it->wordsFound, 0);
  }
}

// Words a (weight 1) and c (weight 2) drop below the threshold 5 and follow
// b (weight 6): a's documents 3 and 7 and c's document 6 are no longer
// visited, and both still count wherever b leads.
TEST_F(DocumentScoreIteratorTest, WordsBelowTheThresholdOnlyFollowTheOthers) {
  AddTerm(u"a", {{1, {0}}, {2, {0}}, {3, {0}}, {5, {0}}, {7, {0}}});
  AddTerm(u"b", {{2, {1}}, {5, {1}}, {9, {1}}});
  AddTerm(u"c", {{2, {2}}, {6, {2}}, {9, {2}}});
  AddWord(u"a", 1.0);
  AddWord(u"b", 6.0);
  AddWord(u"c", 2.0);
  auto it = Make();
  ASSERT_EQ((Pair{it->document, it->wordIndex}), (Pair{1, 0}));
  it->threshold = 5.0;
  std::vector<Pair> pairs{{1, 0}};
  // a is demoted at document 2, after one document: the estimate becomes
  // 10 x 1 / 2; c's demotion does not extrapolate again.
  ASSERT_FALSE(it->Advance());
  EXPECT_EQ(it->MatchCount(false), 5);
  std::vector<Pair> rest = Walk(*it);
  pairs.insert(pairs.end(), rest.begin(), rest.end());
  EXPECT_EQ(pairs, (std::vector<Pair>{{1, 0}, {2, 0}, {2, 1}, {2, 2}, {5, 1}, {5, 0}, {9, 1}, {9, 2}}));
  EXPECT_EQ(it->MatchCount(false), 5);
}

// At document 9 both demoted words lag behind (c at 6, a at 7); each one
// catches up, so c counts there although a, still lagging once c has moved,
// holds no document 9.
TEST_F(DocumentScoreIteratorTest, EveryLaggingDemotedWordCatchesUpWithTheDocument) {
  AddTerm(u"a", {{1, {0}}, {2, {0}}, {7, {0}}});
  AddTerm(u"b", {{1, {0}}, {2, {1}}, {9, {1}}});
  AddTerm(u"c", {{1, {0}}, {2, {2}}, {6, {2}}, {9, {2}}});
  AddWord(u"a", 1.0);
  AddWord(u"b", 6.0);
  AddWord(u"c", 1.0);
  auto it = Make();
  it->threshold = 5.0;
  EXPECT_EQ(Walk(*it), (std::vector<Pair>{{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 2}, {2, 1}, {9, 1}, {9, 2}}));
}

// A demoted word never moves the restriction: documents 4 to 6, which only
// the active word holds, are still visited after a jumped to 7.
TEST_F(DocumentScoreIteratorTest, ADemotedWordDoesNotMoveTheRestrictionPastTheActiveWords) {
  AddTerm(u"a", {{1, {0}}, {2, {0}}, {3, {0}}, {7, {0}}});
  AddTerm(u"b", {{1, {1}}, {2, {1}}, {3, {1}}, {4, {1}}, {5, {1}}, {6, {1}}, {7, {1}}, {8, {1}}});
  AddWord(u"a", 1.0);
  AddWord(u"b", 5.0);
  auto it = Make(Restriction({{1, {0}}, {2, {0}}, {3, {0}}, {4, {0}}, {5, {0}}, {6, {0}}, {7, {0}}, {8, {0}}}));
  it->threshold = 2.0;
  EXPECT_EQ(Walk(*it), (std::vector<Pair>{{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 1},
                                          {7, 1}, {7, 0}, {8, 1}}));
}

// b is demoted at document 0, which was counted: one of one document
// numbers matched, and the extrapolation (10) is held to the words'
// document frequencies (2 + 2), also for a caller that refuses documents
// (refusing only takes matches away). Never fewer than the two documents
// the walk met.
TEST_F(DocumentScoreIteratorTest, AnEarlyDemotionsEstimateStaysWithinWhatTheWordsHold) {
  AddTerm(u"a", {{0, {0}}, {4, {0}}});
  AddTerm(u"b", {{0, {1}}, {4, {1}}});
  AddWord(u"a", 6.0);
  AddWord(u"b", 1.0);
  auto it = Make();
  it->threshold = 5.0;
  EXPECT_EQ(Walk(*it), (std::vector<Pair>{{0, 0}, {0, 1}, {4, 0}, {4, 1}}));
  EXPECT_EQ(it->MatchCount(false), 4);
  EXPECT_EQ(it->MatchCount(true), 4);
}

TEST_F(DocumentScoreIteratorTest, WithNoWordInTheIndexItEndsWithNoWordFound) {
  AddTerm(u"other", {{1, {0}}});
  AddWord(u"a");
  AddWord(u"b");
  auto it = Make();
  EXPECT_TRUE(it->end);
  EXPECT_EQ(it->wordsFound, 0);
  EXPECT_FALSE(it->Advance());
  it->Next();
  EXPECT_TRUE(it->end);
}

// Only the searched kinds get a stream; a word whose every document the
// filter refuses gets none either.
TEST_F(DocumentScoreIteratorTest, OnlySearchedKindsWithAcceptedDocumentsGetAStream) {
  AddTerm(u"a", {{1, {0}}});
  AddTerm(u"b", {{2, {0}}});
  AddTerm(u"c", {{3, {0}}});
  AddTerm(u"refused", {{5, {0}}});
  filter->Refuse(5);
  AddWord(u"a", 1.0, kWordChosen);
  AddWord(u"b", 1.0, kWordNotSearched);
  AddWord(u"c", 1.0, kWordStem);
  AddWord(u"refused");
  auto it = Make();
  EXPECT_EQ(it->wordsFound, 2);
  EXPECT_EQ(Walk(*it), (std::vector<Pair>{{1, 0}, {3, 2}}));
}

TEST_F(DocumentScoreIteratorTest, TheMatchAllWordYieldsEveryAcceptedDocument) {
  AddTerm(u"a", {{2, {0}}});
  AddWord(u"a");
  AddWord(u" **ALL**", 1.0, kWordMatchAll);
  filter->Refuse(4);
  auto it = Make(Restriction({{2, {0}}, {3, {0}}, {4, {0}}, {5, {0}}}));
  EXPECT_EQ(it->wordsFound, 2);
  std::vector<int> frequencies;
  std::vector<Pair> pairs;
  while (!it->end) {
    pairs.push_back({it->document, it->wordIndex});
    if (it->wordIndex == 1) {
      EXPECT_EQ(it->documentFrequency, kDocuments);
      EXPECT_EQ(it->frequency, 0);
    }
    it->Advance();
  }
  EXPECT_EQ(pairs, (std::vector<Pair>{{2, 0}, {2, 1}, {3, 1}, {5, 1}}));
}

// A word the partition lacks is still searched through a synonym the
// partition holds, with its own document frequency.
TEST_F(DocumentScoreIteratorTest, AnAbsentWordIsSearchedThroughAPresentSynonym) {
  AddTerm(u"auto", {{2, {0}}, {5, {3}}});
  AddWord(u"car");
  words.back().synonyms = {u"automobile", u"auto"};
  auto it = Make();
  EXPECT_EQ(it->wordsFound, 1);
  EXPECT_EQ(it->documentFrequency, 0);
  EXPECT_EQ(Walk(*it), (std::vector<Pair>{{2, 0}, {5, 0}}));
}

}  // namespace
}  // namespace Toveld
