// The streams that walk document numbers rather than postings: the attribute
// comparisons, the match-all streams, a gathered set of documents, and the
// document filter they use.
#include <gtest/gtest.h>

#include <map>

#include "index/DocumentFilter.h"
#include "search/streams/PropStreams.h"
#include "search/streams/WordFreqAllStream.h"
#include "search/streams/WordFreqDocumentSetStream.h"
#include "search/streams/WordPosAllStream.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/StreamWalk.h"

namespace Toveld {
namespace {

using Testing::CollectDocuments;
using Testing::MemoryDocumentStates;
using Testing::RefusingFilter;

// Sort values per document for one attribute number; 0 for any other.
class MemorySortValues final : public ISortValueReader {
 public:
  MemorySortValues(uint16_t key, std::vector<int32_t> values) : key_(key), values_(std::move(values)) {}
  // Counts the call before looking at the key, so requests for another attribute count too. `at`
  // throws for a document beyond the values, which exposes a stream that walks past its document
  // count.
  int32_t GetSortValue(int document, uint16_t key) override {
    ++calls;
    return key == key_ ? values_.at(document) : 0;
  }
  int calls = 0;

 private:
  uint16_t key_;
  std::vector<int32_t> values_;
};

// Runs one comparison stream over `values`, one per document, and collects what it finds. The
// reader and the stream both use attribute number 3; with differing numbers each value would read
// as 0. The default filter is given no documents to refuse.
template <typename Stream>
std::vector<int> Compare(const std::vector<int32_t>& values, int32_t constant,
                         Ref<ISearchDocumentFilter> filter = MakeRef<RefusingFilter>()) {
  Stream s(MakeRef<MemorySortValues>(3, values), static_cast<int>(values.size()), 3, constant,
           std::move(filter));
  return CollectDocuments(s);
}

TEST(PropStreamTest, SignedComparisons) {
  // The extremes catch two mistakes: an unsigned comparison would put -3 and INT32_MIN above 4,
  // and comparing by subtraction would overflow on them.
  const std::vector<int32_t> v = {5, -3, 7, 4, INT32_MIN, INT32_MAX};
  using Docs = std::vector<int>;
  // Document 3 holds exactly 4, so it separates the strict comparison from the one below that
  // includes equality.
  EXPECT_EQ(Compare<WordFreqPropGreaterStream>(v, 4), (Docs{0, 2, 5}));
  EXPECT_EQ(Compare<WordFreqPropGreaterEqualStream>(v, 4), (Docs{0, 2, 3, 5}));
  EXPECT_EQ(Compare<WordFreqPropLessStream>(v, 0), (Docs{1, 4}));
  EXPECT_EQ(Compare<WordFreqPropLessEqualStream>(v, -3), (Docs{1, 4}));
  EXPECT_EQ(Compare<WordFreqPropEqualStream>(v, 7), (Docs{2}));
  EXPECT_EQ(Compare<WordFreqPropNotEqualStream>(v, 7), (Docs{0, 1, 3, 4, 5}));
  EXPECT_EQ(Compare<WordFreqPropEqualStream>(v, 6), Docs{});
  // No values means a document count of 0: the stream has to be at its end without reading a
  // value.
  EXPECT_EQ(Compare<WordFreqPropGreaterStream>({}, 0), Docs{});
}

TEST(DocumentSetStreamTest, StandsOnItsFirstDocumentAndSkipsToTheNextInTheSet) {
  std::vector<bool> set(20, false);
  set[6] = set[9] = set[15] = true;
  // No `Next` before the first `Doc`: the constructor already moves to the first member. A further
  // `Next` here would lose document 6.
  WordFreqDocumentSetStream s(set);
  ASSERT_FALSE(s.end);
  EXPECT_EQ(s.Doc(), 6);
  EXPECT_EQ(s.Freq(), 1);
  EXPECT_TRUE(s.SkipTo(6));
  EXPECT_EQ(s.Doc(), 6);
  // Passes over 9, which is below the target, and stops at 15, the first member from 10 on.
  EXPECT_TRUE(s.SkipTo(10));
  EXPECT_EQ(s.Doc(), 15);
  EXPECT_FALSE(s.SkipTo(16));
  EXPECT_TRUE(s.end);
  // An ended stream stays ended; a lower target does not take it back to the start.
  EXPECT_FALSE(s.SkipTo(0));

  // Streams only move forward, so the full walk needs a fresh one.
  WordFreqDocumentSetStream again(set);
  EXPECT_EQ(CollectDocuments(again), (std::vector<int>{6, 9, 15}));
  WordFreqDocumentSetStream empty(std::vector<bool>(5, false));
  EXPECT_TRUE(empty.end);
  WordFreqDocumentSetStream none({});
  EXPECT_TRUE(none.end);
}

TEST(PropStreamTest, FilterAskedOnlyForMatchingValuesAndItsRefusalWins) {
  // Document 2 has a matching value but is refused. Values above 5 are at 0, 2 and 4, so the
  // filter is asked three times, whereas the value is read once for each of the five documents.
  // Testing the value first spares the filter the documents that cannot match.
  auto filter = MakeRef<RefusingFilter>(std::set<int>{2});
  auto values = MakeRef<MemorySortValues>(1, std::vector<int32_t>{9, 1, 9, 1, 9});
  WordFreqPropGreaterStream s(values, 5, 1, 5, filter);
  EXPECT_EQ(CollectDocuments(s), (std::vector<int>{0, 4}));
  EXPECT_EQ(filter->calls, 3);
  EXPECT_EQ(values->calls, 5);
}

TEST(PropStreamTest, StandsOnItsFirstMatchWhenMadeAndSkips) {
  std::vector<int32_t> v(20, 0);
  v[6] = v[9] = v[15] = 1;
  // The arguments after the reader are the document count, the attribute number, the constant and
  // the filter. The matches are the same as in the document set above, and so is the expected
  // behaviour.
  WordFreqPropEqualStream s(MakeRef<MemorySortValues>(2, v), 20, 2, 1, MakeRef<RefusingFilter>());
  ASSERT_FALSE(s.end);
  EXPECT_EQ(s.Doc(), 6);
  EXPECT_EQ(s.Freq(), 1);
  EXPECT_TRUE(s.SkipTo(6));
  EXPECT_EQ(s.Doc(), 6);
  EXPECT_TRUE(s.SkipTo(10));
  EXPECT_EQ(s.Doc(), 15);
  EXPECT_FALSE(s.SkipTo(16));
  EXPECT_TRUE(s.end);
  EXPECT_FALSE(s.SkipTo(0));
}

TEST(DocumentFilterTest, AcceptsStatesSharingABitWithTheMask) {
  // A live document meets mask 1 but not 2, and a deleted one meets 4 but neither 1 nor 2, which
  // is why mask 3 still refuses it. Numbers outside the two documents (-1, 2 and 7) are treated as
  // live ones are: accepted under mask 1, refused under mask 2.
  auto index = MakeRef<MemoryDocumentStates>(std::vector<int>{kDocumentLive, kDocumentDeleted});
  struct Case {
    uint32_t mask;
    int document;
    bool accepted;
  } cases[] = {
      {1, 0, true},  {1, 1, false}, {3, 0, true},  {3, 1, false}, {2, 0, false},
      {2, 1, false}, {4, 1, true},  {1, -1, true}, {1, 2, true},  {2, 7, false},
  };
  for (const Case& c : cases) {
    DocumentFilter filter(index, c.mask);
    EXPECT_EQ(filter.Accept(c.document), c.accepted) << "mask " << c.mask << " doc " << c.document;
  }
}

TEST(DocumentFilterTest, SeesDeletionsMadeAfterItWasBuilt) {
  auto index = MakeRef<MemoryDocumentStates>(std::vector<int>(3, kDocumentLive));
  DocumentFilter filter(index, 1);
  EXPECT_TRUE(filter.Accept(1));
  // The filter holds the index and not a copy of its states, so a change shows on the very next
  // question, even for a document it accepted before.
  index->SetState(1, kDocumentDeleted);
  EXPECT_FALSE(filter.Accept(1));
}

// Mask 1 accepts live documents and refuses deleted ones.
Ref<ISearchDocumentFilter> LiveOnly(const Ref<MemoryDocumentStates>& index) {
  return MakeRef<DocumentFilter>(index, 1);
}

TEST(WordFreqAllStreamTest, WalksTheAcceptedDocuments) {
  const int L = kDocumentLive, D = kDocumentDeleted;
  auto index = MakeRef<MemoryDocumentStates>(std::vector<int>{D, L, D, L, L});
  WordFreqAllStream s(index, LiveOnly(index));
  ASSERT_FALSE(s.end);
  EXPECT_EQ(s.Doc(), 1);  // not the deleted document 0
  // No posting stands behind a match-all document, so its frequency is 0, unlike the 1 of the
  // document set and attribute streams.
  EXPECT_EQ(s.Freq(), 0);
  EXPECT_EQ(CollectDocuments(s), (std::vector<int>{1, 3, 4}));

  auto none = MakeRef<MemoryDocumentStates>(std::vector<int>{D, D});
  // Documents that are all refused and an index without documents both give a stream that is ended
  // when made.
  EXPECT_TRUE(WordFreqAllStream(none, LiveOnly(none)).end);
  auto empty = MakeRef<MemoryDocumentStates>(std::vector<int>{});
  EXPECT_TRUE(WordFreqAllStream(empty, LiveOnly(empty)).end);
  // Mask 2 meets neither state: a search for documentStates 1 finds nothing.
  EXPECT_TRUE(WordFreqAllStream(index, MakeRef<DocumentFilter>(index, 2)).end);
}

TEST(WordFreqAllStreamTest, SkipTo) {
  auto index = MakeRef<MemoryDocumentStates>(std::vector<int>(6, kDocumentLive));
  WordFreqAllStream s(index, LiveOnly(index));
  EXPECT_TRUE(s.SkipTo(3));
  EXPECT_EQ(s.Doc(), 3);
  // A target below the current document leaves the stream on 3.
  EXPECT_TRUE(s.SkipTo(1));
  EXPECT_EQ(s.Doc(), 3);
  // The current document is examined again.
  index->SetState(3, kDocumentDeleted);
  // Document 3 was the current one and is now deleted, so the skip moves on to 4 although the
  // target equals the old position.
  EXPECT_TRUE(s.SkipTo(3));
  EXPECT_EQ(s.Doc(), 4);
  // Beyond the last document: false, and the stream stays.
  EXPECT_FALSE(s.SkipTo(6));
  EXPECT_FALSE(s.end);
  EXPECT_EQ(s.Doc(), 4);
  // The failed skip left the stream on 4, so two steps are needed: the first reaches 5, the second
  // runs past the last document.
  s.Next();
  s.Next();
  EXPECT_TRUE(s.end);
  EXPECT_FALSE(s.SkipTo(0));
}

TEST(WordPosAllStreamTest, SkipToFromCandidateToCandidate) {
  auto index = MakeRef<MemoryDocumentStates>(std::vector<int>(4, kDocumentLive));
  auto filter = MakeRef<RefusingFilter>(std::set<int>{1});
  WordPosAllStream s(index, filter);
  EXPECT_TRUE(s.SkipTo(0));
  EXPECT_EQ(s.Doc(), 0);
  // Document 1 is refused, so a single step leads from 0 to 2.
  s.Next();
  EXPECT_EQ(s.Doc(), 2);
  EXPECT_TRUE(s.SkipTo(1));  // below the current document: no move
  EXPECT_EQ(s.Doc(), 2);
  s.Next();
  EXPECT_EQ(s.Doc(), 3);
  EXPECT_FALSE(s.SkipTo(4));  // at the count: false without ending
  EXPECT_FALSE(s.end);
  EXPECT_EQ(s.Doc(), 3);
  // Document 3 is the last of four, so once it is refused no candidate remains. That ends the
  // stream, whereas the skip to 4 above answered false and left it standing.
  filter->Refuse(3);
  EXPECT_FALSE(s.SkipTo(3));  // examined again, and now refused
  EXPECT_TRUE(s.end);
  EXPECT_FALSE(s.SkipTo(0));  // an ended stream answers false
}

TEST(WordPosAllStreamTest, OnePseudoPositionPerDocument) {
  auto index = MakeRef<MemoryDocumentStates>(std::vector<int>(2, kDocumentLive));
  WordPosAllStream s(index, LiveOnly(index));
  s.SetTag(5);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Sentence(), 1);
  EXPECT_EQ(s.Freq(), 0);
  EXPECT_EQ(s.GetTag(), 5);
  // The one position is current from the start, so there is none to advance to.
  EXPECT_FALSE(s.NextPosition());
  // False although `Position` answers 0, which lies in the range: the pseudo position does not
  // count as an occurrence when positions are matched.
  EXPECT_FALSE(s.HasPositionIn(0, 10));
  // The payload can be read over its full size, and its first and last bytes are zero.
  EXPECT_EQ(s.Payload()[0], 0);
  EXPECT_EQ(s.Payload()[kMaxPayloadSize - 1], 0);
}

// Made standing on its first accepted document, like every stream without
// operands: the consumer's loop never sees a refused number.
TEST(WordPosAllStreamTest, MadeOnItsFirstAcceptedDocument) {
  const int L = kDocumentLive, D = kDocumentDeleted;
  auto index = MakeRef<MemoryDocumentStates>(std::vector<int>{D, D, L, D, L});
  WordPosAllStream s(index, LiveOnly(index));
  // The walk starts at 2 because the constructor passed the deleted documents 0 and 1; the deleted
  // 3 is passed on the way to 4.
  EXPECT_EQ(CollectDocuments(s), (std::vector<int>{2, 4}));

  auto none = MakeRef<MemoryDocumentStates>(std::vector<int>{D});
  WordPosAllStream n(none, LiveOnly(none));
  EXPECT_TRUE(n.end);
  auto empty = MakeRef<MemoryDocumentStates>(std::vector<int>{});
  WordPosAllStream e(empty, LiveOnly(empty));
  EXPECT_TRUE(e.end);
  EXPECT_FALSE(e.SkipTo(0));
}

}  // namespace
}  // namespace Toveld
