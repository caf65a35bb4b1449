// The field restriction stream.
#include <gtest/gtest.h>

#include "search/streams/FieldStream.h"
#include "search/streams/WordPosORStream.h"
#include "search/streams/WordPosPhraseStream.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/StreamWalk.h"

namespace Toveld {
namespace {

using Testing::CollectDocuments;
using Testing::CollectDocumentsAndPositions;
using Testing::MakePostings;
using Testing::MemoryPostings;
using Testing::OpenStream;
using DocPositions = std::vector<std::pair<int, std::vector<int>>>;

using Postings = std::shared_ptr<const MemoryPostings>;

// A field stream over the given markers and content, moved to its first
// document.
Ref<WordPosFieldStream> Field(Postings starts, Postings ends, Postings content) {
  Ref<WordPosFieldStream> f = MakeRef<WordPosFieldStream>(OpenStream(starts), OpenStream(ends));
  f->AddStream(OpenStream(content));
  f->Next();
  return f;
}

TEST(FieldStreamTest, OnlyContentInsideTheFieldCounts) {
  // title [0, 3) in documents 1 and 2; "cat" in the title of 1, in the body
  // of 2 and in no title of 3.
  auto starts = MakePostings({{1, {0}}, {2, {0}}});
  auto ends = MakePostings({{1, {3}}, {2, {3}}});
  auto cat = MakePostings({{1, {1}}, {2, {10}}, {3, {0}}});
  auto f = Field(starts, ends, cat);
  EXPECT_EQ(CollectDocuments(*f), (std::vector<int>{1}));
}

TEST(FieldStreamTest, EndPositionIsOutsideStartPositionInside) {
  auto starts = MakePostings({{1, {4}}, {2, {4}}, {3, {4}}});
  auto ends = MakePostings({{1, {8}}, {2, {8}}, {3, {8}}});
  auto content = MakePostings({{1, {8}}, {2, {4}}, {3, {3, 7}}});
  auto f = Field(starts, ends, content);
  EXPECT_EQ(CollectDocumentsAndPositions(*f), (DocPositions{{2, {4}}, {3, {7}}}));
}

TEST(FieldStreamTest, LaterOccurrenceHoldingTheContentIsFound) {
  auto starts = MakePostings({{5, {0, 10}}});
  auto ends = MakePostings({{5, {3, 14}}});
  auto content = MakePostings({{5, {6, 12}}});
  auto f = Field(starts, ends, content);
  ASSERT_FALSE(f->end);
  EXPECT_EQ(f->Doc(), 5);
  EXPECT_EQ(f->Position(), 12);
  EXPECT_FALSE(f->NextPosition());
}

TEST(FieldStreamTest, OccurrenceWithoutContentEndsTheDocumentsPositions) {
  // Occurrences [0, 3), [10, 13), [20, 23); content in the first and third.
  auto starts = MakePostings({{5, {0, 10, 20}}, {6, {0}}});
  auto ends = MakePostings({{5, {3, 13, 23}}, {6, {5}}});
  auto content = MakePostings({{5, {1, 21}}, {6, {2}}});
  auto f = Field(starts, ends, content);
  ASSERT_EQ(f->Doc(), 5);
  EXPECT_EQ(f->Position(), 1);
  EXPECT_FALSE(f->NextPosition());
  f->Next();
  ASSERT_FALSE(f->end);
  EXPECT_EQ(f->Doc(), 6);
  EXPECT_EQ(f->Position(), 2);
}

TEST(FieldStreamTest, OnePositionPerOccurrence) {
  auto starts = MakePostings({{5, {0, 10}}});
  auto ends = MakePostings({{5, {5, 15}}});
  auto content = MakePostings({{5, {1, 2, 11, 12}}});
  auto f = Field(starts, ends, content);
  EXPECT_EQ(CollectDocumentsAndPositions(*f), (DocPositions{{5, {1, 11}}}));
}

TEST(FieldStreamTest, ContentNeverAddedOrEndedGivesNothing) {
  auto markers = MakePostings({{1, {0}}});
  auto content = MakePostings({{1, {0}}});
  WordPosFieldStream noContent(OpenStream(markers), OpenStream(markers));
  noContent.Next();
  EXPECT_TRUE(noContent.end);

  WordPosFieldStream endedContent(OpenStream(markers), OpenStream(markers));
  endedContent.AddStream(Ref<WordPosStreamReader>(new WordPosEmptyStream()));
  EXPECT_TRUE(endedContent.end);

  WordPosFieldStream noField(Ref<WordPosStreamReader>(new WordPosEmptyStream()),
                             Ref<WordPosStreamReader>(new WordPosEmptyStream()));
  EXPECT_TRUE(noField.end);
  noField.AddStream(OpenStream(content));
  noField.Next();
  EXPECT_TRUE(noField.end);
}

TEST(FieldStreamTest, ContentWithATagFrequencyAndSkipTo) {
  auto starts = std::make_shared<MemoryPostings>();
  auto ends = std::make_shared<MemoryPostings>();
  auto content = std::make_shared<MemoryPostings>();
  for (int d = 0; d < 500; ++d) {
    starts->Add(d, {0});
    ends->Add(d, {10});
    if (d % 7 == 0) content->Add(d, {d % 2 == 0 ? 3 : 12, 20});
  }
  Ref<WordPosStreamReader> c = OpenStream(content);
  c->SetTag(42);
  WordPosFieldStream f(OpenStream(starts), OpenStream(ends));
  f.AddStream(c);
  f.Next();
  EXPECT_EQ(f.Doc(), 0);
  EXPECT_EQ(f.GetTag(), 42);
  EXPECT_EQ(f.Freq(), 2);
  EXPECT_TRUE(f.SkipTo(100));
  EXPECT_EQ(f.Doc(), 112);  // 105 holds the content outside the field
  f.Next();
  EXPECT_EQ(f.Doc(), 126);
  EXPECT_FALSE(f.SkipTo(499));
  EXPECT_TRUE(f.end);
}

// Inversion writes an end marker without its start when the field starts
// beyond the last token. A document holding only such an end marker must not
// shift the pairing of the next document's markers.
TEST(FieldStreamTest, UnpairedEndMarkerDoesNotShiftLaterDocuments) {
  auto starts = MakePostings({{5, {2}}, {8, {0}}});
  auto ends = MakePostings({{3, {7}}, {5, {6}}, {8, {4}}});
  // 6 is the end of document 5's field: outside. The unpaired end at 7 in
  // document 3 would take it inside.
  auto content = MakePostings({{5, {6}}, {8, {3}}});
  auto f = Field(starts, ends, content);
  EXPECT_EQ(CollectDocumentsAndPositions(*f), (DocPositions{{8, {3}}}));

  auto inside = MakePostings({{5, {4}}, {8, {3}}});
  auto g = Field(starts, ends, inside);
  EXPECT_EQ(CollectDocumentsAndPositions(*g), (DocPositions{{5, {4}}, {8, {3}}}));
}

TEST(FieldStreamTest, UnpairedEndMarkerAfterThePairedOnesInADocument) {
  // Field [2, 5) and a second field whose start was dropped: its end at 9.
  auto starts = MakePostings({{1, {2}}, {2, {0}}});
  auto ends = MakePostings({{1, {5, 9}}, {2, {3}}});
  auto content = MakePostings({{1, {7}}, {2, {1}}});
  auto f = Field(starts, ends, content);
  EXPECT_EQ(CollectDocumentsAndPositions(*f), (DocPositions{{2, {1}}}));
}

TEST(FieldStreamTest, StartWithoutAnyEndHoldsNothing) {
  auto starts = MakePostings({{1, {2}}, {2, {0}}});
  auto ends = MakePostings({{2, {3}}});
  auto content = MakePostings({{1, {3}}, {2, {1}}});
  auto f = Field(starts, ends, content);
  EXPECT_EQ(CollectDocuments(*f), (std::vector<int>{2}));
}

TEST(FieldStreamTest, ContentMayBeAnOperator) {
  auto starts = MakePostings({{1, {0, 20}}, {4, {10}}});
  auto ends = MakePostings({{1, {5, 25}}, {4, {12}}});
  auto a = MakePostings({{1, {22}}, {4, {3}}});
  auto b = MakePostings({{1, {8}}, {4, {11}}});
  Ref<WordPosORStream> any = MakeRef<WordPosORStream>();
  any->AddStream(OpenStream(a));
  any->AddStream(OpenStream(b));
  any->Next();
  WordPosFieldStream f(OpenStream(starts), OpenStream(ends));
  f.AddStream(any);
  f.Next();
  EXPECT_EQ(CollectDocumentsAndPositions(f), (DocPositions{{1, {22}}, {4, {11}}}));
}

// A failed phrase check leaves the operands moved on; what they then show is
// no occurrence of the phrase, and the field's next occurrence must not take
// it for one.
TEST(FieldStreamTest, PhraseOutsideEveryOccurrenceIsNoMatch) {
  // "a b" only at 3-4; field occurrences [5, 8) and [15, 25); b also at 20.
  auto a = MakePostings({{1, {3, 10}}});
  auto b = MakePostings({{1, {4, 20}}});
  Ref<WordPosPhraseStream> phrase = MakeRef<WordPosPhraseStream>();
  phrase->AddStream(OpenStream(a));
  phrase->AddStream(OpenStream(b));
  phrase->Next();
  WordPosFieldStream f(OpenStream(MakePostings({{1, {5, 15}}})),
                       OpenStream(MakePostings({{1, {8, 25}}})));
  f.AddStream(phrase);
  f.Next();
  EXPECT_TRUE(f.end);
}

// An or that runs out of occurrences in one document must not read into the
// next while the field tries its later occurrences.
TEST(FieldStreamTest, OrContentKeepsTheNextDocumentsPositions) {
  auto starts = MakePostings({{1, {2, 8}}, {2, {2}}});
  auto ends = MakePostings({{1, {8, 10}}, {2, {5}}});
  auto a = MakePostings({{1, {0, 1}}, {2, {3}}});
  auto b = MakePostings({{3, {0}}});
  Ref<WordPosORStream> any = MakeRef<WordPosORStream>();
  any->AddStream(OpenStream(a));
  any->AddStream(OpenStream(b));
  any->Next();
  WordPosFieldStream f(OpenStream(starts), OpenStream(ends));
  f.AddStream(any);
  f.Next();
  EXPECT_EQ(CollectDocumentsAndPositions(f), (DocPositions{{2, {3}}}));
}

TEST(FieldStreamTest, NextPositionStaysFalseOnceFalse) {
  // Occurrences [0, 3), [10, 13), [20, 23); content in the first and third.
  auto f = Field(MakePostings({{5, {0, 10, 20}}}), MakePostings({{5, {3, 13, 23}}}),
                 MakePostings({{5, {1, 21}}}));
  ASSERT_EQ(f->Position(), 1);
  EXPECT_FALSE(f->NextPosition());
  EXPECT_FALSE(f->NextPosition());
}

}  // namespace
}  // namespace Toveld
