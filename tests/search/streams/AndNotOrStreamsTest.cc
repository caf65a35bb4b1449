// The and-not and or operators at both levels.
#include <gtest/gtest.h>

#include "search/streams/WordFreqAndNotStream.h"
#include "search/streams/WordFreqORStream.h"
#include "search/streams/WordPosAndNotStream.h"
#include "search/streams/WordPosORStream.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/StreamWalk.h"

namespace Toveld {
namespace {

using Testing::CollectDocuments;
using Testing::CollectDocumentsAndFreqs;
using Testing::CollectDocumentsAndPositions;
using Testing::CollectHits;
using Testing::CollectPositions;
using Testing::Hit;
using Testing::MakePostings;
using Testing::OpenStream;
using DocFreqs = std::vector<std::pair<int, int>>;
using DocPositions = std::vector<std::pair<int, std::vector<int>>>;

// Returns the stream it was given, so that a tagged operand can be built inside an `AddStream`
// call. The tag later shows which operand a merged occurrence came from.
Ref<WordPosStreamReader> Tagged(Ref<WordPosStreamReader> s, int tag) {
  s->SetTag(tag);
  return s;
}

// An operand that is at its end from the start, as opposed to one that runs out during the walk.
Ref<WordPosStreamReader> Ended() { return Ref<WordPosStreamReader>(new WordPosEmptyStream()); }

TEST(AndNotStreamTest, SourceWithoutExcludedDocumentsKeepsSourceFrequencyAndPositions) {
  auto a = MakePostings({{1, {0}}, {2, {1}}, {3, {4, 6}}});
  auto b = MakePostings({{2, {0, 1, 2}}, {3, {5}}, {4, {0}}});
  auto c = MakePostings({{2, {9}}});
  WordFreqAndNotStream docs;
  // The order of adding matters: the first stream is the source, and the ones after it only
  // exclude. `Next` is called once after the last operand to bring the operator onto its first
  // document; the collecting helpers start from there.
  docs.AddStream(OpenStream(a));
  docs.AddStream(OpenStream(c));
  docs.Next();
  EXPECT_EQ(CollectDocumentsAndFreqs(docs), (DocFreqs{{1, 1}, {3, 2}}));

  WordPosAndNotStream pos;
  pos.AddStream(Tagged(OpenStream(a), 5));
  pos.AddStream(Tagged(OpenStream(c), 6));
  pos.Next();
  ASSERT_EQ(pos.Doc(), 1);
  ASSERT_TRUE(pos.SkipTo(3));
  EXPECT_EQ(pos.Freq(), 2);
  // The last value of each hit is the tag. Both hits carry 5, the source's, and the 6 of the
  // exclusion does not show.
  EXPECT_EQ(CollectHits(pos), (std::vector<Hit>{{4, 1, 5}, {6, 1, 5}}));

  // b holds 2, 3 and 4: only 1 is left.
  WordFreqAndNotStream two;
  two.AddStream(OpenStream(a));
  two.AddStream(OpenStream(b));
  two.Next();
  // Document 4, which only the exclusion holds, must not appear: exclusions remove documents and
  // contribute none.
  EXPECT_EQ(CollectDocuments(two), (std::vector<int>{1}));
}

TEST(AndNotStreamTest, EndedOperands) {
  auto a = MakePostings({{1, {0}}, {2, {1}}, {3, {4}}});
  auto b = MakePostings({{2, {0}}});
  {
    // An exclusion ended when added excludes nothing.
    WordFreqAndNotStream s;
    // The ended stream sits between the source and a working exclusion, so this also shows that b,
    // added after it, still removes document 2.
    s.AddStream(OpenStream(a));
    s.AddStream(Ended());
    s.AddStream(OpenStream(b));
    s.Next();
    EXPECT_EQ(CollectDocuments(s), (std::vector<int>{1, 3}));
  }
  {
    // A source ended when added: nothing, whatever follows.
    WordPosAndNotStream s;
    // The ended source keeps its role. Were it merely dropped, a would move up to be the source
    // and the result would be 1 and 3 instead of nothing.
    s.AddStream(Ended());
    s.AddStream(OpenStream(a));
    s.AddStream(OpenStream(b));
    s.Next();
    EXPECT_TRUE(s.end);
  }
  {
    // An exclusion that runs out on the way stops excluding.
    auto early = MakePostings({{0, {0}}});
    // The exclusion's only document, 0, lies before the source's first, so it is used up as soon
    // as the operator looks for 1; the rest of the source must still come through.
    WordFreqAndNotStream s;
    s.AddStream(OpenStream(a));
    s.AddStream(OpenStream(early));
    s.Next();
    EXPECT_EQ(CollectDocuments(s), (std::vector<int>{1, 2, 3}));
  }
  {
    WordFreqAndNotStream none;
    none.Next();
    EXPECT_TRUE(none.end);
  }
}

TEST(AndNotStreamTest, SkipToStopsOnTheFirstDocumentNotExcluded) {
  auto a = MakePostings({{1, {0}}, {4, {0}}, {5, {0}}, {8, {0}}});
  auto b = MakePostings({{4, {0}}, {5, {0}}});
  WordFreqAndNotStream s;
  s.AddStream(OpenStream(a));
  s.AddStream(OpenStream(b));
  s.Next();
  EXPECT_EQ(s.Doc(), 1);
  // A target equal to the current document does not move the stream.
  EXPECT_TRUE(s.SkipTo(1));
  EXPECT_EQ(s.Doc(), 1);
  // The source lands on 4, which is excluded, then on 5, excluded too, and the skip ends on 8. The
  // caller must therefore read `Doc` after a skip instead of assuming the target was reached.
  EXPECT_TRUE(s.SkipTo(2));
  EXPECT_EQ(s.Doc(), 8);
  EXPECT_FALSE(s.SkipTo(9));
}

TEST(OrStreamTest, ReportsEachDocumentOnceWithTheFrequencyOfTheOperandTakenFirst) {
  auto a = MakePostings({{1, {0}}, {4, {0, 1, 2}}});
  auto b = MakePostings({{2, {0, 1}}, {4, {5}}});
  {
    WordFreqORStream s;
    s.AddStream(OpenStream(a));
    s.AddStream(OpenStream(b));
    s.Next();
    // Both operands hold document 4, with frequencies 3 and 1. The result is 3, that of the
    // operand added first, not the sum 4; with the order reversed below it is 1.
    EXPECT_EQ(CollectDocumentsAndFreqs(s), (DocFreqs{{1, 1}, {2, 2}, {4, 3}}));
  }
  {
    WordFreqORStream s;
    s.AddStream(OpenStream(b));
    s.AddStream(OpenStream(a));
    s.Next();
    EXPECT_EQ(CollectDocumentsAndFreqs(s), (DocFreqs{{1, 1}, {2, 2}, {4, 1}}));
  }
}

TEST(OrStreamTest, NoOperandOrOnlyEndedOperandsGiveNothing) {
  WordFreqORStream none;
  none.Next();
  EXPECT_TRUE(none.end);
  WordFreqORStream ended;
  ended.AddStream(Ref<WordFreqStreamReader>(new WordFreqEmptyStream()));
  EXPECT_FALSE(ended.end);  // an ended operand leaves the flag alone
  ended.Next();
  EXPECT_TRUE(ended.end);
  WordPosORStream pos;
  // The position level is covered separately because it is a class of its own.
  pos.AddStream(Ended());
  pos.Next();
  EXPECT_TRUE(pos.end);
}

TEST(OrStreamTest, SkipTo) {
  auto a = MakePostings({{1, {0}}, {6, {0}}, {9, {0, 1}}});
  auto b = MakePostings({{3, {0, 1, 2}}, {9, {0}}, {12, {0}}});
  WordFreqORStream s;
  s.AddStream(OpenStream(a));
  s.AddStream(OpenStream(b));
  s.Next();
  // A target below the current document is met already: true, without a move.
  EXPECT_TRUE(s.SkipTo(0));
  EXPECT_EQ(s.Doc(), 1);
  // Operand a goes from 1 to 6 and b stands on 3; the lower of the two is the answer.
  EXPECT_TRUE(s.SkipTo(2));
  EXPECT_EQ(s.Doc(), 3);
  EXPECT_EQ(s.Freq(), 3);
  // Both operands land on 9, and the frequency 2 is that of a, which was added first.
  EXPECT_TRUE(s.SkipTo(7));
  EXPECT_EQ(s.Doc(), 9);
  EXPECT_EQ(s.Freq(), 2);
  // Leaves 9 on both operands at once. Document 9 is not reported a second time; a is used up and
  // b goes on to 12.
  s.Next();
  EXPECT_EQ(s.Doc(), 12);
  EXPECT_FALSE(s.SkipTo(13));
  EXPECT_TRUE(s.end);
}

TEST(OrStreamTest, PositionLevelMergesPositionsInOrder) {
  auto a = MakePostings({{3, {5, 9}}, {8, {2}}});
  auto b = MakePostings({{3, {7}}, {6, {1, 4}}});
  WordPosORStream s;
  s.AddStream(Tagged(OpenStream(a), 1));
  s.AddStream(Tagged(OpenStream(b), 2));
  s.Next();
  ASSERT_EQ(s.Doc(), 3);
  EXPECT_EQ(s.Freq(), 2);  // the operand on top: a, at 5
  // The positions alternate between the operands, 5 from a, 7 from b and 9 from a, and the tag
  // changes with each step.
  EXPECT_EQ(CollectHits(s), (std::vector<Hit>{{5, 1, 1}, {7, 1, 2}, {9, 1, 1}}));
  // NextPosition after 9 was false; Next moves on.
  s.Next();
  ASSERT_EQ(s.Doc(), 6);
  EXPECT_EQ(s.GetTag(), 2);
  EXPECT_EQ(CollectPositions(s), (std::vector<int>{1, 4}));
  s.Next();
  ASSERT_EQ(s.Doc(), 8);
  EXPECT_EQ(CollectPositions(s), (std::vector<int>{2}));
  // Having read the last position does not end the stream; only the next call to `Next`, which
  // finds no further document, sets the flag.
  EXPECT_FALSE(s.end);
  s.Next();
  EXPECT_TRUE(s.end);
}

TEST(OrStreamTest, PositionLevelSkipToAndNextWithoutReadingPositions) {
  auto a = MakePostings({{1, {0}}, {5, {3}}, {9, {1}}});
  auto b = MakePostings({{1, {2}}, {5, {0, 4}}, {7, {8}}});
  WordPosORStream s;
  s.AddStream(OpenStream(a));
  s.AddStream(OpenStream(b));
  s.Next();
  EXPECT_EQ(s.Doc(), 1);
  s.Next();  // both operands at 1 move on
  EXPECT_EQ(s.Doc(), 5);
  // From document 5, whose positions were left unread, a goes to 9 and b to 7. The unread
  // occurrences at 5 must not turn up among those of 7.
  EXPECT_TRUE(s.SkipTo(6));
  EXPECT_EQ(s.Doc(), 7);
  EXPECT_EQ(CollectDocumentsAndPositions(s), (DocPositions{{7, {8}}, {9, {1}}}));
}

TEST(OrStreamTest, PositionLevelStaysInItsDocumentOnceItsOccurrencesRunOut) {
  auto a = MakePostings({{3, {5}}, {4, {1}}});
  auto b = MakePostings({{3, {7}}, {4, {0}}});
  WordPosORStream s;
  s.AddStream(Tagged(OpenStream(a), 1));
  s.AddStream(Tagged(OpenStream(b), 2));
  s.Next();
  EXPECT_EQ(CollectPositions(s), (std::vector<int>{5, 7}));
  // Asking repeatedly must neither slip into document 4, where both operands continue, nor disturb
  // the values last read.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(s.NextPosition());
    EXPECT_EQ(s.Position(), 7);  // the values read last stay
    EXPECT_EQ(s.GetTag(), 2);
  }
  // Position 7 was the last, so the range starting at 8 finds nothing, not even from the next
  // document.
  EXPECT_FALSE(s.HasPositionIn(8, 100));
  s.Next();
  ASSERT_EQ(s.Doc(), 4);
  // In document 4 the operand added second comes first, as its position 0 is below 1: the order is
  // decided by position, and not carried over from the previous document.
  EXPECT_EQ(CollectPositions(s), (std::vector<int>{0, 1}));
}

TEST(OrStreamTest, EqualPositionsComeInAddOrder) {
  auto a = MakePostings({{2, {4}}});
  WordPosORStream s;
  // Two readers over the same postings give the same position twice. The merge keeps both
  // occurrences, told apart by tag, rather than folding them into one.
  s.AddStream(Tagged(OpenStream(a), 1));
  s.AddStream(Tagged(OpenStream(a), 2));
  s.Next();
  EXPECT_EQ(CollectHits(s), (std::vector<Hit>{{4, 1, 1}, {4, 1, 2}}));
}

}  // namespace
}  // namespace Toveld
