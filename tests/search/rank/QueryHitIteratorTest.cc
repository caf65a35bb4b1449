// The query hit iterator: hits in reading order over the candidates, the
// three ways to move, and the words that get a stream.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// document, sentence, position, word
struct IteratorHit {
  int document;
  int sentence;
  int position;
  int word;
  friend bool operator==(const IteratorHit&, const IteratorHit&) = default;
};

void PrintTo(const IteratorHit& h, std::ostream* os) {
  *os << "(" << h.document << ", " << h.sentence << ", " << h.position << ", " << h.word << ")";
}

IteratorHit Current(const QueryHitIterator& it) { return {it.document, it.sentence, it.position, it.wordIndex}; }

std::vector<IteratorHit> Drain(QueryHitIterator& it) {
  std::vector<IteratorHit> hits;
  for (; !it.end; it.NextHit()) hits.push_back(Current(it));
  return hits;
}

class QueryHitIteratorTest : public ::testing::Test {
 protected:
  // A term whose documents each hold the given (position, sentence)
  // occurrences.
  void AddTerm(const WString& term, const std::vector<std::pair<int, std::vector<MemoryOccurrence>>>& documents) {
    auto postings = std::make_shared<MemoryPostings>();
    for (const auto& [document, occurrences] : documents) postings->Add(document, occurrences);
    reader->AddTerm(term, postings);
  }
  void AddWord(const WString& word, int32_t kind = kWordChosen) { words.emplace_back(word, kind, true); }
  void AddCandidate(int document, double score = 0.0) {
    ScoredHit hit;
    hit.document = document;
    hit.finalScore = score;
    candidates.push_back(hit);
  }
  std::unique_ptr<QueryHitIterator> Make() {
    return std::make_unique<QueryHitIterator>(index, words, candidates, filter);
  }

  static constexpr int32_t kDocuments = 20;
  Ref<MemoryIndexReader> reader = MakeRef<MemoryIndexReader>();
  Ref<IIndex> index = MakeRef<TestIndex>(reader, kDocuments);
  Ref<RefusingFilter> filter = MakeRef<RefusingFilter>();
  std::vector<FieldRecord> words;
  std::vector<ScoredHit> candidates;
};

TEST_F(QueryHitIteratorTest, HitsOfOneSentenceComeByPositionAndShareTheOffset) {
  AddTerm(u"a", {{5, {{3, 1}}}});
  AddTerm(u"b", {{5, {{1, 1}}}});
  AddWord(u"a");
  AddWord(u"b");
  AddCandidate(5, 2.5);
  auto it = Make();
  EXPECT_EQ(it->wordsFound, 2);
  ASSERT_EQ(Current(*it), (IteratorHit{5, 1, 1, 1}));
  EXPECT_EQ(it->score, 2.5);
  EXPECT_EQ(it->documentFrequency, 1);
  EXPECT_TRUE(it->NextHitAtSameOffset());
  EXPECT_EQ(Current(*it), (IteratorHit{5, 1, 3, 0}));
  EXPECT_EQ(it->score, 2.5);
}

// Two candidates, hits in two sentences: each move stops where its scope
// ends and leaves the hit as it was; only running out of hits ends it.
TEST_F(QueryHitIteratorTest, EachMoveStopsAtTheEndOfItsScope) {
  AddTerm(u"a", {{2, {{0, 1}, {7, 2}}}, {3, {{4, 1}}}, {9, {{1, 2}}}});
  AddTerm(u"b", {{2, {{2, 1}}}, {9, {{0, 1}}}});
  AddWord(u"a");
  AddWord(u"b");
  AddCandidate(2, 4.0);
  AddCandidate(9, 1.0);
  auto it = Make();
  ASSERT_EQ(Current(*it), (IteratorHit{2, 1, 0, 0}));
  EXPECT_TRUE(it->NextHitAtSameOffset());
  EXPECT_EQ(Current(*it), (IteratorHit{2, 1, 2, 1}));
  EXPECT_FALSE(it->NextHitAtSameOffset());
  EXPECT_EQ(Current(*it), (IteratorHit{2, 1, 2, 1}));
  EXPECT_TRUE(it->NextHitInDocument());
  EXPECT_EQ(Current(*it), (IteratorHit{2, 2, 7, 0}));
  EXPECT_FALSE(it->NextHitInDocument());
  EXPECT_FALSE(it->end);
  EXPECT_EQ(Current(*it), (IteratorHit{2, 2, 7, 0}));
  EXPECT_EQ(it->score, 4.0);
  EXPECT_TRUE(it->NextHit());
  EXPECT_EQ(Current(*it), (IteratorHit{9, 1, 0, 1}));
  EXPECT_EQ(it->score, 1.0);
  EXPECT_TRUE(it->NextHitInDocument());
  EXPECT_EQ(Current(*it), (IteratorHit{9, 2, 1, 0}));
  EXPECT_FALSE(it->NextHitInDocument());
  EXPECT_TRUE(it->end);
  EXPECT_EQ(Current(*it), (IteratorHit{9, 2, 1, 0}));
}

// A word found only outside the candidates counts but yields nothing; a word
// the index lacks and a word no longer searched do not count.
TEST_F(QueryHitIteratorTest, OnlyWordsThePartitionHoldsAreCounted) {
  AddTerm(u"a", {{4, {{0, 1}}}});
  AddTerm(u"outside", {{3, {{1, 1}}}, {6, {{1, 1}}}});
  AddTerm(u"replaced", {{4, {{2, 1}}}});
  AddWord(u"a");
  AddWord(u"outside", kWordStem);
  AddWord(u"absent");
  AddWord(u"replaced", kWordNotSearched);
  AddCandidate(4);
  auto it = Make();
  EXPECT_EQ(it->wordsFound, 2);
  EXPECT_EQ(Drain(*it), (std::vector<IteratorHit>{{4, 1, 0, 0}}));
}

TEST_F(QueryHitIteratorTest, TheMatchAllWordHitsEachAcceptedCandidateOnce) {
  AddWord(u" **ALL**", kWordMatchAll);
  for (int d : {1, 4, 8}) AddCandidate(d, d);
  filter->Refuse(4);
  auto it = Make();
  EXPECT_EQ(it->wordsFound, 1);
  EXPECT_EQ(it->documentFrequency, kDocuments);
  std::vector<double> scores;
  std::vector<IteratorHit> hits;
  for (; !it->end; it->NextHit()) {
    hits.push_back(Current(*it));
    scores.push_back(it->score);
  }
  EXPECT_EQ(hits, (std::vector<IteratorHit>{{1, 1, 0, 0}, {8, 1, 0, 0}}));
  EXPECT_EQ(scores, (std::vector<double>{1.0, 8.0}));
}

TEST_F(QueryHitIteratorTest, WithoutCandidatesItHasEndedAtOnce) {
  AddTerm(u"a", {{4, {{0, 1}}}});
  AddWord(u"a");
  auto it = Make();
  EXPECT_TRUE(it->end);
  EXPECT_EQ(it->wordsFound, 1);
  EXPECT_FALSE(it->NextHit());
}

// A word the partition lacks reaches the candidates through a synonym the
// partition holds, and keeps its own document frequency; its hits and the
// synonym's merge into one word.
TEST_F(QueryHitIteratorTest, AnAbsentWordIsSearchedThroughAPresentSynonym) {
  AddTerm(u"auto", {{2, {{0, 1}}}, {5, {{3, 2}}}});
  AddTerm(u"automobile", {{5, {{1, 2}}}});
  AddWord(u"car");
  words.back().synonyms = {u"auto", u"automobile"};
  AddCandidate(2);
  AddCandidate(5);
  auto it = Make();
  EXPECT_EQ(it->wordsFound, 1);
  EXPECT_EQ(it->documentFrequency, 0);
  EXPECT_EQ(Drain(*it), (std::vector<IteratorHit>{{2, 1, 0, 0}, {5, 2, 1, 0}, {5, 2, 3, 0}}));
}

}  // namespace
}  // namespace Toveld
