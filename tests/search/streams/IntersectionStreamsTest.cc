// The and, near and phrase operators at both levels.
#include <gtest/gtest.h>

#include "search/streams/WordFreqAndStream.h"
#include "search/streams/WordFreqNearStream.h"
#include "search/streams/WordFreqPhraseStream.h"
#include "search/streams/WordPosAndStream.h"
#include "search/streams/WordPosNearStream.h"
#include "search/streams/WordPosPhraseStream.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/StreamWalk.h"

namespace Toveld {
namespace {

using Testing::CollectDocuments;
using Testing::CollectDocumentsAndFreqs;
using Testing::CollectHits;
using Testing::CollectPositions;
using Testing::Hit;
using Testing::MakePostings;
using Testing::OpenStream;
using DocFreqs = std::vector<std::pair<int, int>>;

// Sets the tag on the shared stream itself and hands the same reference back, so that a tagged
// stream can be written inline as an argument of AddStream.
Ref<WordPosStreamReader> WithTag(Ref<WordPosStreamReader> s, int tag) {
  s->SetTag(tag);
  return s;
}

Ref<WordPosStreamReader> EndedStream() { return Ref<WordPosStreamReader>(new WordPosEmptyStream()); }

TEST(AndStreamTest, SingleOperandGivesItsDocumentsAndFrequencies) {
  auto a = MakePostings({{2, {1, 4}}, {7, {0}}, {9, {3, 5, 8}}});
  WordFreqAndStream one;
  one.AddStream(OpenStream(a));
  one.Next();
  // Each frequency is the number of positions in that document, since there is no second operand
  // to add to it.
  EXPECT_EQ(CollectDocumentsAndFreqs(one), (DocFreqs{{2, 2}, {7, 1}, {9, 3}}));
}

TEST(AndStreamTest, IntersectsAndSkips) {
  auto a = MakePostings({{1, {0}}, {5, {0, 3}}, {9, {1}}});
  auto b = MakePostings({{5, {2}}, {9, {4, 6, 7}}, {12, {0}}});
  {
    WordFreqAndStream both;
    both.AddStream(OpenStream(a));
    both.AddStream(OpenStream(b));
    both.Next();
    // The frequency is the sum over the operands.
    EXPECT_EQ(CollectDocumentsAndFreqs(both), (DocFreqs{{5, 3}, {9, 4}}));
    EXPECT_FALSE(both.SkipTo(0));  // ended
  }
  WordFreqAndStream both;
  both.AddStream(OpenStream(a));
  both.AddStream(OpenStream(b));
  both.Next();
  ASSERT_EQ(both.Doc(), 5);
  // A target behind or at the current document leaves the stream where it is. Target 6 moves on to
  // 9, and target 10 ends the stream although b still has document 12, because a has nothing left.
  EXPECT_TRUE(both.SkipTo(4));
  EXPECT_EQ(both.Doc(), 5);
  EXPECT_TRUE(both.SkipTo(5));
  EXPECT_EQ(both.Doc(), 5);
  EXPECT_TRUE(both.SkipTo(6));
  EXPECT_EQ(both.Doc(), 9);
  EXPECT_FALSE(both.SkipTo(10));
  EXPECT_TRUE(both.end);
}

TEST(AndStreamTest, SkipToBeforeFirstNextFindsTheFirstMatchAtOrPastTarget) {
  auto a = MakePostings({{1, {0}}, {5, {0}}, {9, {1}}});
  auto b = MakePostings({{1, {2}}, {5, {4}}, {9, {0}}});
  WordFreqAndStream both;
  both.AddStream(OpenStream(a));
  both.AddStream(OpenStream(b));
  // SkipTo is allowed as the first call. Document 1 also matches, but it lies before the target
  // and must not be reported.
  EXPECT_TRUE(both.SkipTo(2));
  EXPECT_EQ(both.Doc(), 5);
}

TEST(AndStreamTest, EndedOrMissingOperandEmptiesEveryIntersection) {
  auto a = MakePostings({{1, {0}}, {2, {1}}});
  {
    // The blocks put the operand without documents in the middle, first and last, because the
    // result must not depend on the order in which streams are added.
    WordFreqAndStream s;
    s.AddStream(OpenStream(a));
    s.AddStream(Ref<WordFreqStreamReader>(new WordFreqEmptyStream()));
    s.AddStream(OpenStream(a));
    s.Next();
    EXPECT_TRUE(s.end);
  }
  {
    WordPosAndStream s;
    s.AddStream(EndedStream());
    s.AddStream(OpenStream(a));
    s.Next();
    EXPECT_TRUE(s.end);
  }
  {
    WordFreqNearStream s(3);
    s.AddStream(OpenStream(a));
    s.AddStream(EndedStream());
    s.Next();
    EXPECT_TRUE(s.end);
  }
  {
    WordPosPhraseStream s;
    // A null reference is accepted by AddStream and empties the phrase just as an ended stream
    // does.
    s.AddStream(Ref<WordPosStreamReader>());
    s.AddStream(OpenStream(a));
    s.Next();
    EXPECT_TRUE(s.end);
  }
}

TEST(AndStreamTest, NoOperandEndsAtFirstNext) {
  WordFreqAndStream a;
  // Having no operands is not noticed on construction: the stream shows document -1 and is not
  // ended until the first Next or SkipTo.
  EXPECT_FALSE(a.end);
  EXPECT_EQ(a.Doc(), -1);
  a.Next();
  EXPECT_TRUE(a.end);
  WordPosNearStream n(2);
  EXPECT_FALSE(n.SkipTo(3));
  EXPECT_TRUE(n.end);
  WordFreqPhraseStream p;
  p.Next();
  EXPECT_TRUE(p.end);
}

TEST(AndStreamTest, PositionLevelYieldsEachOperandsPositionsInTurn) {
  auto a = MakePostings({{4, {3, 7}}, {6, {1}}});
  auto b = MakePostings({{4, {1}}, {6, {0, 2}}});
  WordPosAndStream s;
  s.AddStream(WithTag(OpenStream(a), 10));
  s.AddStream(WithTag(OpenStream(b), 20));
  // This tag must not appear in the hits below, which carry the tags 10 and 20 of the operands.
  s.SetTag(99);
  s.Next();
  ASSERT_EQ(s.Doc(), 4);
  EXPECT_EQ(s.Freq(), 2);  // the first operand's
  // The order is by operand and not by position: both positions of a come first, then the 1 of b.
  // Callers can't rely on ascending positions here.
  EXPECT_EQ(CollectHits(s), (std::vector<Hit>{{3, 1, 10}, {7, 1, 10}, {1, 1, 20}}));
  s.Next();
  ASSERT_EQ(s.Doc(), 6);
  EXPECT_EQ(s.Freq(), 1);
  EXPECT_EQ(CollectPositions(s), (std::vector<int>{1, 0, 2}));
  s.Next();
  EXPECT_TRUE(s.end);
}

TEST(AndStreamTest, PositionLevelHasPositionInNeedsEveryOperand) {
  auto a = MakePostings({{4, {3, 7}}});
  auto b = MakePostings({{4, {1, 6}}});
  // From 5 to 8 there is 7 in a and 6 in b, so both agree. From 0 to 2 only b has a position, and
  // from 7 to 20 only a has one, so these two fail.
  struct Case {
    int from, to;
    bool expected;
  } cases[] = {{5, 8, true}, {0, 2, false}, {3, 7, true}, {7, 20, false}};
  for (const Case& c : cases) {
    // Each case gets a fresh stream, so that positions passed over by one test can't affect the
    // next.
    WordPosAndStream s;
    s.AddStream(OpenStream(a));
    s.AddStream(OpenStream(b));
    s.Next();
    EXPECT_EQ(s.HasPositionIn(c.from, c.to), c.expected) << c.from << ".." << c.to;
  }
}

TEST(NearStreamTest, WindowIsAnchorPlusOrMinusDistance) {
  // First operand at 10 and 40, second at 13 and 41: the window (40, 41).
  auto a = MakePostings({{1, {10, 40}}, {2, {10}}});
  auto b = MakePostings({{1, {13, 41}}, {2, {13}}});
  WordFreqNearStream near(2);
  near.AddStream(OpenStream(a));
  near.AddStream(OpenStream(b));
  near.Next();
  // In document 1, 10 and 13 are 3 apart and fail, while 40 and 41 fit. The frequency is still 4,
  // the sum of both operands' two positions, not the size or number of the windows. Document 2 has
  // only the failing pair.
  EXPECT_EQ(CollectDocumentsAndFreqs(near), (DocFreqs{{1, 4}}));

  WordPosNearStream pos(2);
  pos.AddStream(WithTag(OpenStream(a), 1));
  pos.AddStream(WithTag(OpenStream(b), 2));
  pos.Next();
  ASSERT_FALSE(pos.end);
  EXPECT_EQ(pos.Doc(), 1);
  // Unlike the frequency, the positions are limited to the window: 10 and 13 are not reported.
  EXPECT_EQ(CollectHits(pos), (std::vector<Hit>{{40, 1, 1}, {41, 1, 2}}));
  pos.Next();
  EXPECT_TRUE(pos.end);
}

TEST(NearStreamTest, OperandsMayBeTwiceTheDistanceApart) {
  auto a = MakePostings({{0, {10}}});
  auto b = MakePostings({{0, {8}}});
  auto c = MakePostings({{0, {12}}});
  WordPosNearStream near(2);
  near.AddStream(OpenStream(a));
  near.AddStream(OpenStream(b));
  near.AddStream(OpenStream(c));
  near.Next();
  ASSERT_FALSE(near.end);
  // The distance is measured from the anchor 10, so 8 and 12 both fit although they are 4 apart.
  // Within the window the positions again follow the order of the operands.
  EXPECT_EQ(CollectPositions(near), (std::vector<int>{10, 8, 12}));
}

TEST(NearStreamTest, PositionLevelYieldsEveryWindowAndStopsAtTheFirstFailure) {
  auto a = MakePostings({{3, {1, 20, 50, 90}}});
  auto b = MakePostings({{3, {2, 21, 95}}});
  WordPosNearStream near(1);
  near.AddStream(OpenStream(a));
  near.AddStream(OpenStream(b));
  near.Next();
  ASSERT_FALSE(near.end);
  // Windows (1, 2) and (20, 21); at 50 the second operand's 95 moves the
  // anchor past the first operand's last position.
  EXPECT_EQ(CollectPositions(near), (std::vector<int>{1, 2, 20, 21}));
}

// Once the check has failed the document has no further window: the
// operands it moved show no window, and asking again finds none.
TEST(NearStreamTest, NoFurtherWindowOnceNextPositionWasFalse) {
  auto a = MakePostings({{1, {0, 7, 8, 9}}});
  auto b = MakePostings({{1, {1, 10}}});
  auto c = MakePostings({{1, {1, 7}}});
  WordPosNearStream near(2);
  near.AddStream(OpenStream(a));
  near.AddStream(OpenStream(b));
  near.AddStream(OpenStream(c));
  near.Next();
  ASSERT_FALSE(near.end);
  // At 7 the anchor moves to b's 10, and c's 7 is too far from it.
  EXPECT_EQ(CollectPositions(near), (std::vector<int>{0, 1, 1}));
  EXPECT_FALSE(near.NextPosition());
  // The range covers every position in the postings, so false can only come from the document
  // being used up, not from the bounds.
  EXPECT_FALSE(near.HasPositionIn(0, 100));
}

TEST(NearStreamTest, DocumentLevelAddStreamOfAFrequencyStreamOnlyReleasesIt) {
  auto a = MakePostings({{1, {0}}, {2, {0}}});
  auto b = MakePostings({{2, {1}}});
  Ref<WordFreqStreamReader> docOnly = OpenStream(b);
  WordFreqNearStream near(5);
  near.AddStream(OpenStream(a));
  // The call goes through the composite base class to reach the AddStream that takes a frequency
  // stream, which has no positions a near could check.
  WordFreqCompositeStreamReader& composite = near;
  composite.AddStream(docOnly);
  // The one remaining reference is docOnly itself, so the operator has kept none.
  EXPECT_EQ(docOnly->ReferenceCount(), 1);
  near.Next();
  // Document 1 is missing from b. Its presence here shows that b does not take part in the
  // intersection.
  EXPECT_EQ(CollectDocuments(near), (std::vector<int>{1, 2}));
}

TEST(PhraseStreamTest, CountsOccurrences) {
  // The numbers are word indexes in the text, and b must stand exactly one after a. In "a a b" the
  // a at 0 fails against b at 2 and the a at 1 fits, which gives 1. The frequency counts phrases,
  // where the near operator would add up positions.
  struct Case {
    const char* text;
    std::vector<int> a, b;
    int freq;  // 0: no match
  } cases[] = {
      {"a a b", {0, 1}, {2}, 1},
      {"a b x a b", {0, 3}, {1, 4}, 2},
      {"b a", {1}, {0}, 0},
      {"a x b", {0}, {2}, 0},
      {"a b a b a b", {0, 2, 4}, {1, 3, 5}, 3},
  };
  for (const Case& c : cases) {
    WordFreqPhraseStream phrase;
    phrase.AddStream(OpenStream(MakePostings({{7, c.a}})));
    phrase.AddStream(OpenStream(MakePostings({{7, c.b}})));
    phrase.Next();
    // Document 7 is the only one, so a phrase that fails there has to end the stream at once.
    if (c.freq == 0) {
      EXPECT_TRUE(phrase.end) << c.text;
    } else {
      ASSERT_FALSE(phrase.end) << c.text;
      EXPECT_EQ(phrase.Doc(), 7);
      EXPECT_EQ(phrase.Freq(), c.freq) << c.text;
    }
  }
}

TEST(PhraseStreamTest, SingleOperandAlwaysMatches) {
  WordFreqPhraseStream phrase;
  phrase.AddStream(OpenStream(MakePostings({{2, {4, 9, 11}}, {5, {0}}})));
  phrase.Next();
  EXPECT_EQ(CollectDocumentsAndFreqs(phrase), (DocFreqs{{2, 3}, {5, 1}}));
}

TEST(PhraseStreamTest, PositionLevelYieldsEachOccurrencesWords) {
  // «a b x a b» and a document where the phrase is missing.
  auto a = MakePostings({{1, {0, 3}}, {2, {5}}, {3, {2}}});
  // Document 2 has both words, but b at 3 stands before a at 5, so Next must go from document 1
  // straight to 3.
  auto b = MakePostings({{1, {1, 4}}, {2, {3}}, {3, {3}}});
  WordPosPhraseStream phrase;
  phrase.AddStream(WithTag(OpenStream(a), 0));
  phrase.AddStream(WithTag(OpenStream(b), 1));
  phrase.Next();
  ASSERT_EQ(phrase.Doc(), 1);
  EXPECT_EQ(CollectHits(phrase),
            (std::vector<Hit>{{0, 1, 0}, {1, 1, 1}, {3, 1, 0}, {4, 1, 1}}));
  phrase.Next();
  ASSERT_EQ(phrase.Doc(), 3);
  EXPECT_EQ(CollectPositions(phrase), (std::vector<int>{2, 3}));
  phrase.Next();
  EXPECT_TRUE(phrase.end);
}

TEST(PhraseStreamTest, NoFurtherOccurrenceOnceNextPositionWasFalse) {
  auto a = MakePostings({{1, {3, 10}}, {2, {0}}});
  auto b = MakePostings({{1, {4, 20}}, {2, {1}}});
  WordPosPhraseStream phrase;
  phrase.AddStream(OpenStream(a));
  phrase.AddStream(OpenStream(b));
  phrase.Next();
  EXPECT_EQ(CollectPositions(phrase), (std::vector<int>{3, 4}));
  // The failed check moved b to 20; that is no occurrence of the phrase.
  EXPECT_FALSE(phrase.HasPositionIn(15, 25));
  EXPECT_FALSE(phrase.NextPosition());
  phrase.Next();
  ASSERT_EQ(phrase.Doc(), 2);
  // Being used up belongs to one document only: once Next has landed on document 2, the position
  // test answers again.
  EXPECT_TRUE(phrase.HasPositionIn(0, 1));
}

TEST(PhraseStreamTest, ThreeWordsAcrossSkippedDocuments) {
  auto a = std::make_shared<Testing::MemoryPostings>();
  auto b = std::make_shared<Testing::MemoryPostings>();
  auto c = std::make_shared<Testing::MemoryPostings>();
  for (int d = 0; d < 1000; ++d) {
    // The phrase is 10, 11, 12. The extra 20 and 30 form no phrase, and b and c meet only in
    // multiples of 15.
    a->Add(d, {10, 20});
    if (d % 3 == 0) b->Add(d, {11, 30});
    if (d % 5 == 0) c->Add(d, {12});
  }
  WordFreqPhraseStream phrase;
  phrase.AddStream(OpenStream(a));
  phrase.AddStream(OpenStream(b));
  phrase.AddStream(OpenStream(c));
  phrase.Next();
  std::vector<int> expected;
  for (int d = 0; d < 1000; d += 15) expected.push_back(d);
  EXPECT_EQ(CollectDocuments(phrase), expected);
}

TEST(CompositeTagTest, DocumentLevelReportsItsOwnTagPositionLevelTheOperands) {
  auto a = MakePostings({{1, {0}}});
  auto b = MakePostings({{1, {1}}});
  WordFreqPhraseStream doc;
  doc.AddStream(WithTag(OpenStream(a), 3));
  doc.AddStream(WithTag(OpenStream(b), 4));
  doc.SetTag(7);
  doc.Next();
  EXPECT_EQ(doc.GetTag(), 7);
  // There is a single matching document, so this Next ends the stream, and the tag must outlast
  // even that.
  doc.Next();
  EXPECT_EQ(doc.GetTag(), 7);  // survives Next

  WordPosPhraseStream pos;
  pos.AddStream(WithTag(OpenStream(a), 3));
  pos.AddStream(WithTag(OpenStream(b), 4));
  pos.SetTag(7);
  pos.Next();
  // The first position belongs to a, so its tag 3 shows instead of 7. Moving to the next word of
  // the phrase switches to the tag of b.
  EXPECT_EQ(pos.GetTag(), 3);
  ASSERT_TRUE(pos.NextPosition());
  EXPECT_EQ(pos.GetTag(), 4);
}

}  // namespace
}  // namespace Toveld
