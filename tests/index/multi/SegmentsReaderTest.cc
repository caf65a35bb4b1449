// The reader over several indexes: document bases, chained postings,
// filter bases, summed frequencies, merged term enumeration and postings
// opened from a term enumerator.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "index/segment/SegmentReader.h"
#include "index/multi/MultipleIndexProcessing.h"
#include "index/multi/SegmentsReader.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "index/DocumentFilter.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/StreamWalk.h"
#include "tests/support/TestIndex.h"
#include "tests/support/TestSegment.h"

namespace Toveld {
namespace {

using Testing::MakePostings;
using Testing::MemoryPostings;
using Testing::RefusingFilter;
using Testing::TestIndex;
using Terms = std::map<WString, std::shared_ptr<const MemoryPostings>>;

// Records the document numbers it is asked about; accepts all but the
// refused ones.
class RecordingFilter final : public ISearchDocumentFilter {
 public:
  explicit RecordingFilter(std::set<int> refused = {}) : refused_(std::move(refused)) {}
  bool Accept(int document) override {
    asked.push_back(document);
    return refused_.count(document) == 0;
  }
  std::vector<int> asked;

 private:
  std::set<int> refused_;
};

class SegmentsReaderTest : public DirectoryFixture {
 protected:
  // A part over a new segment holding `terms`, with `maxDocument` numbers.
  Ref<IIndex> Part(const Terms& terms, int32_t maxDocument, std::set<int32_t> deleted = {},
                   Testing::TestSegmentOptions options = {}) {
    const WString name = u"s" + WidenLatin1(std::to_string(segments_++));
    Testing::WriteTestSegment(*dir, name, terms, options);
    return MakeRef<TestIndex>(MakeRef<SegmentReader>(dir, name, maxDocument), maxDocument, std::move(deleted));
  }

  // Parts of 10, 0, 7 and 5 document numbers:
  //   part 0: "both" at 1, 4;  "first" at 0, 9;  "a" at 3
  //   (an index without documents)
  //   part 1: "both" at 0, 6;  "second" at 2, 5;  "b" at 1
  //   part 2: "both" at 2;  "a" at 4
  Ref<SegmentsReader> ThreeParts() {
    const std::vector<Ref<IIndex>> parts = {
        Part({{u"a", MakePostings({{3, {1}}})},
              {u"both", MakePostings({{1, {1, 2}}, {4, {3}}})},
              {u"first", MakePostings({{0, {5}}, {9, {6}}})}},
             10),
        MakeRef<TestIndex>(nullptr, 0),
        Part({{u"b", MakePostings({{1, {1}}})},
              {u"both", MakePostings({{0, {7}}, {6, {8, 9}}})},
              {u"second", MakePostings({{2, {4}}, {5, {2}}})}},
             7),
        Part({{u"a", MakePostings({{4, {2}}})}, {u"both", MakePostings({{2, {11}}})}}, 5),
    };
    return MakeRef<SegmentsReader>(parts);
  }

  int segments_ = 0;
};

std::vector<WString> AllWords(WordStreamReader& words) {
  std::vector<WString> out;
  for (; !words.end; words.Next()) out.push_back(words.GetWord());
  return out;
}

TEST_P(SegmentsReaderTest, PartsWithoutDocumentsTakeNoPlace) {
  Ref<SegmentsReader> reader = ThreeParts();
  EXPECT_EQ(reader->GetPartCount(), 3);
  EXPECT_EQ(reader->GetBases(), (std::vector<int32_t>{0, 10, 17, 22}));

  Ref<WordPosStreamReader> both = reader->GetWordPosStream(u"both", MakeRef<RefusingFilter>());
  EXPECT_EQ(Testing::CollectDocumentsAndPositions(*both),
            (std::vector<std::pair<int, std::vector<int>>>{
                {1, {1, 2}}, {4, {3}}, {10, {7}}, {16, {8, 9}}, {19, {11}}}));
}

TEST_P(SegmentsReaderTest, TermOfALaterPartStartsThereWithItsBase) {
  Ref<SegmentsReader> reader = ThreeParts();
  Ref<WordFreqStreamReader> second = reader->GetWordFreqStream(u"second", MakeRef<RefusingFilter>());
  EXPECT_EQ(Testing::CollectDocuments(*second), (std::vector<int>{12, 15}));
  Ref<WordFreqStreamReader> a = reader->GetWordFreqStream(u"a", MakeRef<RefusingFilter>());
  EXPECT_EQ(Testing::CollectDocuments(*a), (std::vector<int>{3, 21}));
  EXPECT_TRUE(reader->GetWordFreqStream(u"none", MakeRef<RefusingFilter>())->end);
  EXPECT_TRUE(reader->GetWordPosStream(u"none", MakeRef<RefusingFilter>())->end);
}

// The filter sees numbers of the whole space; refusing every document of
// part 0 starts the stream on part 1.
TEST_P(SegmentsReaderTest, FilterSeesDocumentNumbersOfTheWholeSpace) {
  Ref<SegmentsReader> reader = ThreeParts();
  auto filter = MakeRef<RecordingFilter>(std::set<int>{1, 4, 16});
  Ref<WordPosStreamReader> both = reader->GetWordPosStream(u"both", filter);
  ASSERT_FALSE(both->end);
  EXPECT_EQ(both->Doc(), 10);
  EXPECT_EQ(both->Position(), 7);
  both->Next();
  EXPECT_EQ(both->Doc(), 19);
  both->Next();
  EXPECT_TRUE(both->end);
  EXPECT_EQ(filter->asked, (std::vector<int>{1, 4, 10, 16, 19}));
}

// Documents of a part that are all deleted keep their numbers: the search's
// filter over the whole space's states refuses them, the others keep their
// bases.
TEST_P(SegmentsReaderTest, PartWithAllDocumentsDeletedKeepsItsPlace) {
  const std::vector<Ref<IIndex>> parts = {
      Part({{u"x", MakePostings({{0, {1}}, {2, {1}}})}}, 3, {0, 1, 2}),
      Part({{u"x", MakePostings({{1, {1}}})}}, 4),
  };
  auto reader = MakeRef<SegmentsReader>(parts);
  EXPECT_EQ(reader->GetBases(), (std::vector<int32_t>{0, 3, 7}));
  auto states = MakeRef<Testing::MemoryDocumentStates>(
      std::vector<int>{kDocumentDeleted, kDocumentDeleted, kDocumentDeleted, 1, 1, 1, 1});
  Ref<WordFreqStreamReader> x = reader->GetWordFreqStream(u"x", MakeRef<DocumentFilter>(states, 1));
  EXPECT_EQ(Testing::CollectDocuments(*x), (std::vector<int>{4}));
  EXPECT_EQ(reader->GetDocFreq(u"x"), 3);
}

TEST_P(SegmentsReaderTest, DocumentFrequenciesAreSummedOverParts) {
  Ref<SegmentsReader> reader = ThreeParts();
  EXPECT_EQ(reader->GetDocFreq(u"both"), 5);
  EXPECT_EQ(reader->GetDocFreq(u"a"), 2);
  EXPECT_EQ(reader->GetDocFreq(u"second"), 2);
  EXPECT_EQ(reader->GetDocFreq(u"none"), 0);
}

TEST_P(SegmentsReaderTest, TermsAreMergedWithSummedFrequencies) {
  Ref<SegmentsReader> reader = ThreeParts();
  Ref<WordStreamReader> all = reader->GetAllWords();
  std::vector<std::pair<WString, int>> terms;
  for (; !all->end; all->Next()) terms.emplace_back(all->GetWord(), all->GetDocFreq());
  EXPECT_EQ(terms, (std::vector<std::pair<WString, int>>{
                       {u"a", 2}, {u"b", 1}, {u"both", 5}, {u"first", 2}, {u"second", 2}}));
  EXPECT_EQ(all->GetWord(), u"");

  // Part 2's terms all sort below the start term: it takes no part.
  Ref<WordStreamReader> fromC = reader->GetWordStream(u"c");
  EXPECT_EQ(AllWords(*fromC), (std::vector<WString>{u"first", u"second"}));
  Ref<WordStreamReader> fromBoth = reader->GetWordStream(u"both");
  EXPECT_EQ(fromBoth->GetDocFreq(), 5);
  EXPECT_TRUE(reader->GetWordStream(u"z")->end);
}

// SkipTo through the parts lands where a Next loop would.
TEST_P(SegmentsReaderTest, SkipToAcrossPartsMatchesNext) {
  std::mt19937 rng(77);
  std::vector<Ref<IIndex>> parts;
  // Every document of the whole space with the position stored there.
  std::vector<std::pair<int, int>> documents;
  int base = 0;
  for (int p = 0; p < 4; ++p) {
    auto list = std::make_shared<MemoryPostings>();
    const int size = 1 + static_cast<int>(rng() % 60);
    int d = static_cast<int>(rng() % 3);
    for (int i = 0; i < size; ++i, d += 1 + static_cast<int>(rng() % 3)) {
      list->Add(d, {d % 5 + p});
      documents.emplace_back(base + d, d % 5 + p);
    }
    parts.push_back(Part({{u"t", list}}, d + 2));
    base += d + 2;
  }
  auto reader = MakeRef<SegmentsReader>(parts);
  for (int round = 0; round < 30; ++round) {
    Ref<WordPosStreamReader> stream = reader->GetWordPosStream(u"t", MakeRef<RefusingFilter>());
    size_t expected = 0;
    while (expected < documents.size()) {
      ASSERT_FALSE(stream->end);
      ASSERT_EQ(stream->Doc(), documents[expected].first);
      ASSERT_EQ(stream->Position(), documents[expected].second);
      const int target = stream->Doc() + static_cast<int>(rng() % 40) - 5;
      while (expected < documents.size() && documents[expected].first < target) ++expected;
      ASSERT_EQ(stream->SkipTo(target), expected < documents.size()) << "target " << target;
    }
    EXPECT_TRUE(stream->end);
  }
}

// Streams and enumerators hold the reader and its parts: they read on after
// the caller dropped everything else.
TEST_P(SegmentsReaderTest, StreamsAndEnumeratorsOutliveTheReader) {
  Ref<SegmentsReader> reader = ThreeParts();
  Ref<WordFreqStreamReader> both = reader->GetWordFreqStream(u"both", MakeRef<RefusingFilter>());
  Ref<WordStreamReader> words = reader->GetAllWords();
  reader = nullptr;
  dir = nullptr;
  EXPECT_EQ(Testing::CollectDocuments(*both), (std::vector<int>{1, 4, 10, 16, 19}));
  EXPECT_EQ(AllWords(*words), (std::vector<WString>{u"a", u"b", u"both", u"first", u"second"}));
}

// A part reader whose automaton enumerations yield fixed words, each once.
class FixedWordsReader final : public IndexReader {
 public:
  explicit FixedWordsReader(std::vector<WString> words) : words_(std::move(words)) {}

  Ref<WordStreamReader> GetEDWordStream(const WString&, int32_t, const EditDistanceCosts&) override {
    return MakeRef<Words>(words_);
  }
  Ref<WordStreamReader> GetWordStream(const WString&) override { return MakeRef<Words>(words_); }
  Ref<WordStreamReader> GetAllWords() override { return MakeRef<Words>(words_); }
  Ref<WordStreamReader> GetWildCardWordStream(const WString&, int32_t n) override {
    lastN = n;
    return MakeRef<Words>(words_);
  }
  Ref<WordStreamReader> GetSpellingSplitWordStream(const WString&) override { return MakeRef<Words>(words_); }
  Ref<WordFreqStreamReader> GetWordFreqStream(const WString&, Ref<ISearchDocumentFilter>) override {
    return MakeRef<WordFreqEmptyStream>();
  }
  Ref<WordPosStreamReader> GetWordPosStream(const WString&, Ref<ISearchDocumentFilter>) override {
    return MakeRef<WordPosEmptyStream>();
  }
  int32_t GetDocFreq(const WString&) override { return 0; }

  int32_t lastN = -1;

 private:
  class Words final : public WordStreamReader {
   public:
    explicit Words(const std::vector<WString>& words) : words_(words) { end = words_.empty(); }
    const WString& GetWord() override { return words_[i_]; }
    int GetDocFreq() override { return 1; }
    void Next() override { end = ++i_ >= words_.size(); }

   private:
    std::vector<WString> words_;
    size_t i_ = 0;
  };

  std::vector<WString> words_;
};

// The automaton enumerations are merged over the parts: a word's frequency
// is the number of parts that yield it, and the arguments reach every part.
TEST_P(SegmentsReaderTest, AutomatonEnumerationsAreMergedOverParts) {
  auto first = MakeRef<FixedWordsReader>(std::vector<WString>{u"card", u"cart"});
  auto second = MakeRef<FixedWordsReader>(std::vector<WString>{u"care", u"cart"});
  auto empty = MakeRef<FixedWordsReader>(std::vector<WString>{});
  const std::vector<Ref<IIndex>> parts = {MakeRef<TestIndex>(first, 3), MakeRef<TestIndex>(empty, 2),
                                          MakeRef<TestIndex>(second, 4)};
  auto reader = MakeRef<SegmentsReader>(parts);
  for (int n : {0, 20}) {
    Ref<WordStreamReader> words = reader->GetWildCardWordStream(u"car?", n);
    std::vector<std::pair<WString, int>> got;
    for (; !words->end; words->Next()) got.emplace_back(words->GetWord(), words->GetDocFreq());
    EXPECT_EQ(got, (std::vector<std::pair<WString, int>>{{u"card", 1}, {u"care", 1}, {u"cart", 2}}));
    EXPECT_EQ(first->lastN, n);
  }
  EXPECT_EQ(AllWords(*reader->GetEDWordStream(u"cars", 1, EditDistanceCosts{})),
            (std::vector<WString>{u"card", u"care", u"cart"}));
  EXPECT_EQ(AllWords(*reader->GetSpellingSplitWordStream(u"cardcart")),
            (std::vector<WString>{u"card", u"care", u"cart"}));
}

// Terms "t000".."t199", each in a random half of the segments, with one to
// four random documents below `maxDocument` and one to three positions each.
// Index entries every 4 terms, so enumerators start at many of them.
Terms RandomTerms(std::mt19937& rng, int32_t maxDocument) {
  Terms terms;
  for (int t = 0; t < 200; ++t) {
    if (rng() % 2 == 0) continue;
    std::set<int> documents;
    const int count = 1 + static_cast<int>(rng() % 4);
    while (static_cast<int>(documents.size()) < count) documents.insert(static_cast<int>(rng() % maxDocument));
    auto list = std::make_shared<MemoryPostings>();
    for (int d : documents) {
      std::vector<int> positions(1 + rng() % 3);
      for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i) * 2;
      list->AddPositions(d, positions);
    }
    terms[WidenLatin1("t" + std::to_string(1000 + t).substr(1))] = std::move(list);
  }
  return terms;
}

// A term's postings opened from a term enumerator are the ones the lookup of
// its word gives: over segments, an index without documents and a nested
// reader (the partitions of a collection), with deleted documents refused by
// the filter; from an enumerator of every term or one started mid-way; read
// at once or after the enumerator has moved on.
TEST_P(SegmentsReaderTest, PostingsFromTheEnumeratorMatchTheLookup) {
  std::mt19937 rng(25);
  const Testing::TestSegmentOptions options{.indexInterval = 4};
  auto segment = [&] { return Part(RandomTerms(rng, 30), 30, {}, options); };
  const std::vector<Ref<IIndex>> nestedParts = {segment(), segment()};
  const std::vector<Ref<IIndex>> parts = {segment(), MakeRef<TestIndex>(nullptr, 0), segment(),
                                          MakeRef<TestIndex>(MakeRef<SegmentsReader>(nestedParts), 60), segment()};
  auto reader = MakeRef<SegmentsReader>(parts);
  ASSERT_EQ(reader->GetBases(), (std::vector<int32_t>{0, 30, 60, 120, 150}));
  std::set<int> deleted;
  for (int i = 0; i < 40; ++i) deleted.insert(static_cast<int>(rng() % 150));
  auto filter = MakeRef<RefusingFilter>(deleted);
  auto lookedUp = [&](const WString& term) {
    return Testing::CollectDocumentsAndFreqs(*reader->GetWordFreqStream(term, filter));
  };

  int terms = 0;
  int postings = 0;
  for (Ref<WordStreamReader> words = reader->GetAllWords(); !words->end; words->Next(), ++terms) {
    const auto got = Testing::CollectDocumentsAndFreqs(*reader->GetCurrentWordFreqStream(*words, filter));
    ASSERT_EQ(got, lookedUp(words->GetWord())) << ToUtf8String(words->GetWord());
    postings += static_cast<int>(got.size());
  }
  EXPECT_GT(terms, 150);
  EXPECT_GT(postings, 2 * terms);

  std::vector<std::pair<WString, Ref<WordFreqStreamReader>>> kept;
  for (Ref<WordStreamReader> words = reader->GetWordStream(u"t1"); !words->end; words->Next())
    kept.emplace_back(words->GetWord(), reader->GetCurrentWordFreqStream(*words, filter));
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.front().first.substr(0, 2), u"t1");
  for (auto& [term, stream] : kept)
    ASSERT_EQ(Testing::CollectDocumentsAndFreqs(*stream), lookedUp(term)) << ToUtf8String(term);
}

// A filter over the states of a collection view (partitions of segments,
// an index without documents among them) answers for each part through the
// part's own states: the postings are those a filter asking the whole view
// gives, by lookup, from the enumerator and with positions, also for
// deletions made after the filter first served the parts. Ranges that are
// a part, however deep, have states of their own.
TEST_P(SegmentsReaderTest, AStatesFilterAnswersThroughEachPartsOwnStates) {
  std::mt19937 rng(47);
  auto segment = [&] { return Part(RandomTerms(rng, 30), 30, {3, 17}); };
  const std::vector<Ref<IIndex>> nestedParts = {segment(), segment()};
  const std::vector<Ref<IIndex>> parts = {segment(), MakeRef<TestIndex>(nullptr, 0),
                                          MakeRef<MultipleIndexProcessing>(nestedParts, 2, false), segment()};
  auto view = MakeRef<MultipleIndexProcessing>(parts, 4, true);
  ASSERT_EQ(view->GetBases(), (std::vector<int32_t>{0, 30, 90, 120}));
  Ref<IndexReader> reader = view->GetIndexReader();
  auto filter = MakeRef<DocumentFilter>(Ref<IDocumentStates>(view.get()), kDocumentLive);

  auto expectSamePostings = [&] {
    std::set<int> deleted;
    for (int d = 0; d < view->GetMaxDocument(); ++d)
      if (view->GetDocumentState(d) == kDocumentDeleted) deleted.insert(d);
    auto whole = MakeRef<RefusingFilter>(deleted);
    for (Ref<WordStreamReader> words = reader->GetAllWords(); !words->end; words->Next()) {
      const WString& term = words->GetWord();
      const auto expected = Testing::CollectDocumentsAndPositions(*reader->GetWordPosStream(term, whole));
      ASSERT_EQ(Testing::CollectDocumentsAndPositions(*reader->GetWordPosStream(term, filter)), expected)
          << ToUtf8String(term);
      std::vector<std::pair<int, int>> freqs;
      for (const auto& [document, positions] : expected)
        freqs.emplace_back(document, static_cast<int>(positions.size()));
      ASSERT_EQ(Testing::CollectDocumentsAndFreqs(*reader->GetCurrentWordFreqStream(*words, filter)), freqs)
          << ToUtf8String(term);
    }
  };
  expectSamePostings();
  for (int d : {0, 35, 61, 89, 90, 119}) ASSERT_TRUE(view->DeleteDocument(d));
  expectSamePostings();

  EXPECT_EQ(view->PartStates(0, 120).get(), view.get());
  EXPECT_EQ(view->PartStates(30, 60).get(), parts[2].get());
  EXPECT_EQ(view->PartStates(30, 30).get(), nestedParts[0].get());
  EXPECT_EQ(view->PartStates(60, 30).get(), nestedParts[1].get());
  EXPECT_EQ(view->PartStates(90, 30).get(), parts[3].get());
  for (auto [base, count] : {std::pair{0, 60}, {25, 10}, {90, 29}, {-1, 1}, {120, 0}})
    EXPECT_EQ(view->PartStates(base, count), nullptr) << base << " " << count;
}

// Batched frequencies are the ones single lookups give, over segments with
// index entries every 4 terms and every 128, and over the partitions of a
// collection (readers of segments read as parts of one reader): batches in
// random order with repeats, runs of neighbouring terms and terms far
// apart, keys between terms, before the first and after the last; also an
// empty batch.
TEST_P(SegmentsReaderTest, BatchedFrequenciesMatchSingleLookups) {
  std::mt19937 rng(31);
  auto segment = [&](int32_t interval) {
    return Part(RandomTerms(rng, 20), 20, {}, Testing::TestSegmentOptions{.indexInterval = interval});
  };
  const std::vector<Ref<IIndex>> segments = {segment(4), segment(128), segment(4)};
  const std::vector<Ref<IIndex>> moreSegments = {segment(128), segment(4)};
  const std::vector<Ref<IIndex>> partitions = {MakeRef<TestIndex>(MakeRef<SegmentsReader>(segments), 60),
                                               MakeRef<TestIndex>(nullptr, 0),
                                               MakeRef<TestIndex>(MakeRef<SegmentsReader>(moreSegments), 40)};
  const std::vector<WString> others = {u"", u"a", u"t", u"t0", u"t1995", u"t200", u"u", u"\uffff"};
  auto key = [&]() -> WString {
    switch (rng() % 4) {
      case 0:
        return others[rng() % others.size()];
      case 1:
        return FormatWide(u"t%03d5", static_cast<int>(rng() % 200));
      default:
        return FormatWide(u"t%03d", static_cast<int>(rng() % 200));
    }
  };
  for (Ref<IndexReader> reader : {Ref<IndexReader>(MakeRef<SegmentsReader>(segments)),
                                  Ref<IndexReader>(MakeRef<SegmentsReader>(partitions))}) {
    reader->GetDocFreqs({}, {});
    int found = 0;
    int absent = 0;
    for (int round = 0; round < 30; ++round) {
      std::vector<WString> batch;
      const size_t size = rng() % 60;
      while (batch.size() < size) {
        if (rng() % 3 == 0) {
          const int first = static_cast<int>(rng() % 200);
          for (int i = first; i < std::min(first + 6, 200); ++i) batch.push_back(FormatWide(u"t%03d", i));
        } else {
          batch.push_back(key());
        }
        if (rng() % 4 == 0) batch.push_back(batch[rng() % batch.size()]);
      }
      std::shuffle(batch.begin(), batch.end(), rng);
      std::vector<const WString*> pointers;
      for (const WString& word : batch) pointers.push_back(&word);
      std::vector<int32_t> got(batch.size(), -1);
      reader->GetDocFreqs(pointers, got);
      for (size_t k = 0; k < batch.size(); ++k) {
        const int32_t expected = reader->GetDocFreq(batch[k]);
        ASSERT_EQ(got[k], expected) << ToUtf8String(batch[k]);
        ++(expected > 0 ? found : absent);
      }
    }
    EXPECT_GT(found, 100);
    EXPECT_GT(absent, 100);
  }
}

// An enumerator another reader made carries no position in this reader's
// files: its word is looked up, by a segment's reader and by a reader of
// several parts.
TEST_P(SegmentsReaderTest, AnotherReadersEnumeratorIsLookedUp) {
  const std::vector<Ref<IIndex>> others = {
      Part({{u"a", MakePostings({{0, {1}}, {2, {1}}, {5, {1}}})}, {u"both", MakePostings({{7, {1, 2, 3}}})}}, 8)};
  Ref<SegmentsReader> reader = ThreeParts();
  Ref<IndexReader> segment = reader->GetPartReader(0);
  auto other = MakeRef<SegmentsReader>(others);
  auto filter = MakeRef<RefusingFilter>();
  for (IndexReader* from : {static_cast<IndexReader*>(other.get()), other->GetPartReader(0).get()}) {
    Ref<WordStreamReader> words = from->GetWordStream(u"both");
    ASSERT_EQ(words->GetWord(), u"both");
    EXPECT_EQ(Testing::CollectDocumentsAndFreqs(*reader->GetCurrentWordFreqStream(*words, filter)),
              (std::vector<std::pair<int, int>>{{1, 2}, {4, 1}, {10, 1}, {16, 2}, {19, 1}}));
    EXPECT_EQ(Testing::CollectDocumentsAndFreqs(*segment->GetCurrentWordFreqStream(*words, filter)),
              (std::vector<std::pair<int, int>>{{1, 2}, {4, 1}}));
  }
}

INSTANTIATE_TEST_SUITE_P(, SegmentsReaderTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
