// The segment postings readers over lists written by the index's postings
// writer: exact read-back, skip blocks, filters and the stream contract,
// checked against the in-memory reference stream.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "index/DocumentFilter.h"
#include "index/segment/Segment.h"
#include "index/segment/SegmentReader.h"
#include "index/segment/SegmentWordFreqStreamReader.h"
#include "index/segment/SegmentWordPosStreamReader.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/MemoryPostings.h"
#include "tests/support/StreamWalk.h"
#include "tests/support/TestSegment.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::MemoryOccurrence;
using Testing::MemoryPostings;
using Testing::RefusingFilter;
using Testing::TestPayload;
using Testing::WriteTestSegment;
using List = std::shared_ptr<const MemoryPostings>;

// `count` postings with gaps of 1 to 4 documents starting at `first`, freqs
// of 1 to 4 (1 most often), increasing positions and sentences.
List MakeList(int count, uint32_t seed, int first = 0) {
  std::mt19937 rng(seed);
  auto list = std::make_shared<MemoryPostings>();
  int document = first;
  for (int i = 0; i < count; ++i) {
    const int freq = rng() % 2 == 0 ? 1 : 1 + static_cast<int>(rng() % 4);
    std::vector<MemoryOccurrence> occurrences;
    int position = static_cast<int>(rng() % 5);
    int sentence = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < freq; ++k) {
      occurrences.push_back({position, sentence});
      position += 1 + static_cast<int>(rng() % 200);
      sentence += static_cast<int>(rng() % 2);
    }
    list->Add(document, occurrences);
    document += 1 + static_cast<int>(rng() % 4);
  }
  return list;
}

Ref<RefusingFilter> AcceptAll() { return MakeRef<RefusingFilter>(); }

class SegmentPostingsTest : public DirectoryFixture {
 protected:
  // Writes one segment with the term "w" holding `list` and opens it.
  Ref<SegmentReader> Open(const List& list, int32_t payloadSize = 0) {
    WriteTestSegment(*dir, u"s", {{u"w", list}}, {.payloadSize = payloadSize});
    return Testing::OpenTestSegmentReader(dir, u"s");
  }
};

// Compares the occurrences the stream shows for its current document with
// the list's posting `i`, reading all of them or only the first.
void ExpectOccurrences(WordPosStreamReader& stream, const MemoryPostings& list, size_t i, int32_t payloadSize,
                       bool all) {
  const size_t begin = list.Begin(i);
  const size_t end = list.Begin(i + 1);
  uint8_t expected[kMaxPayloadSize];
  for (size_t k = begin; k < end; ++k) {
    if (k > begin) {
      ASSERT_TRUE(stream.NextPosition());
    }
    const MemoryOccurrence& o = list.Occurrence(k);
    ASSERT_EQ(stream.Position(), o.position) << "document " << list.Document(i) << " occurrence " << k - begin;
    ASSERT_EQ(stream.Sentence(), o.sentence);
    TestPayload(list.Document(i), o.position, payloadSize, expected);
    ASSERT_EQ(std::vector<uint8_t>(stream.Payload(), stream.Payload() + payloadSize),
              std::vector<uint8_t>(expected, expected + payloadSize));
    if (!all) return;
  }
  // After the last occurrence the values stay as they were.
  const int position = stream.Position();
  const int sentence = stream.Sentence();
  EXPECT_FALSE(stream.NextPosition());
  EXPECT_EQ(stream.Position(), position);
  EXPECT_EQ(stream.Sentence(), sentence);
}

// Reads the whole term back with both streams; the position walk leaves the
// occurrences of every third document unread, which must not disturb the
// next document's.
void ExpectReadsBack(SegmentReader& reader, const MemoryPostings& list, int32_t payloadSize) {
  Ref<WordFreqStreamReader> freqs = reader.GetWordFreqStream(u"w", AcceptAll());
  std::vector<std::pair<int, int>> expected;
  for (size_t i = 0; i < list.Size(); ++i)
    expected.emplace_back(list.Document(i), static_cast<int>(list.Begin(i + 1) - list.Begin(i)));
  EXPECT_EQ(Testing::CollectDocumentsAndFreqs(*freqs), expected);

  Ref<WordPosStreamReader> positions = reader.GetWordPosStream(u"w", AcceptAll());
  for (size_t i = 0; i < list.Size(); ++i) {
    ASSERT_FALSE(positions->end) << "posting " << i;
    ASSERT_EQ(positions->Doc(), list.Document(i));
    ASSERT_EQ(positions->Freq(), static_cast<int>(list.Begin(i + 1) - list.Begin(i)));
    ExpectOccurrences(*positions, list, i, payloadSize, i % 3 != 2);
    positions->Next();
  }
  EXPECT_TRUE(positions->end);
}

// Lists around the skip interval of 10: no skip data, one full block, a
// full block and a short one, and longer lists; with and without payload.
TEST_P(SegmentPostingsTest, ListsReadBackExactly) {
  for (int count : {1, 9, 10, 11, 15, 20, 21, 137}) {
    for (int32_t payloadSize : {0, 3}) {
      SCOPED_TRACE(testing::Message() << count << " postings, payload " << payloadSize);
      List list = MakeList(count, static_cast<uint32_t>(count * 31 + payloadSize));
      Ref<SegmentReader> reader = Open(list, payloadSize);
      EXPECT_EQ(reader->GetDocFreq(u"w"), count);
      ExpectReadsBack(*reader, *list, payloadSize);
    }
  }
}

TEST_P(SegmentPostingsTest, MillionPostingsReadBack) {
  auto list = std::make_shared<MemoryPostings>();
  for (int i = 0; i < 1000000; ++i) {
    if (i % 5 == 0) {
      list->Add(2 * i, {{i % 7, 1}, {i % 7 + 3, 2}});
    } else {
      list->Add(2 * i, {{i % 11, 1}});
    }
  }
  Ref<SegmentReader> reader = Open(list);
  ExpectReadsBack(*reader, *list, 0);
}

TEST_P(SegmentPostingsTest, MissingTermGivesEndedStreams) {
  Ref<SegmentReader> reader = Open(MakeList(5, 1));
  EXPECT_EQ(reader->GetDocFreq(u"x"), 0);
  EXPECT_TRUE(reader->GetWordFreqStream(u"x", AcceptAll())->end);
  Ref<WordPosStreamReader> positions = reader->GetWordPosStream(u"v", AcceptAll());
  EXPECT_TRUE(positions->end);
  EXPECT_FALSE(positions->SkipTo(0));
}

// A posting that names a document at or beyond the segment's document
// count can only come from a damaged ".frq" or term entry. The live filter
// passes every number outside the segment, so the readers refuse such a
// posting themselves (15, naming ".frq") wherever they meet it: a plain
// posting, the posting a skip entry holds, one reached after a jump, a list
// read on into the next term's postings.
TEST_P(SegmentPostingsTest, PostingsBeyondTheSegmentAreADamagedFile) {
  auto documents = [](int first, int count) {
    auto list = std::make_shared<MemoryPostings>();
    for (int d = first; d < first + count; ++d) list->Add(d, {{1, 1}});
    return List(list);
  };
  struct Case {
    const char* what;
    std::map<WString, List> terms;
    int32_t documentCount;
    // A SkipTo before the walk, when not negative.
    int target = -1;
    // The docFreq of "w" in ".id1" (after the Int count, the prefix and
    // suffix lengths and "w") made 2.
    bool secondPosting = false;
  };
  const Case cases[] = {
      {"the last posting of a short list", {{u"w", Testing::MakePostings({{1, {1}}, {3, {1}}, {7, {1}}})}}, 7},
      {"the posting of a skip entry", {{u"w", documents(0, 10)}}, 9},
      {"a posting after a jump", {{u"w", documents(0, 30)}}, 25, 27},
      {"a list read on into the next term's",
       {{u"w", Testing::MakePostings({{5, {1}}})}, {u"x", Testing::MakePostings({{6, {1}}})}},
       7,
       -1,
       true},
  };
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WString name = u"s" + WidenLatin1(std::to_string(++number));
    WriteTestSegment(*dir, name, c.terms, {.documentCount = c.documentCount});
    if (c.secondPosting) {
      Bytes id1 = ReadAllBytes(*dir, name + u".id1");
      id1[7] = 2;
      WriteAllBytes(*dir, name + u".id1", id1);
    }
    auto segment = MakeRef<Segment>(name, dir, nullptr, true);
    Ref<IndexReader> reader = segment->GetIndexReader();
    auto live = [&] { return MakeRef<DocumentFilter>(Ref<IDocumentStates>(segment.get()), kDocumentLive); };
    auto walk = [&](auto& stream) {
      if (c.target >= 0) stream.SkipTo(c.target);
      for (; !stream.end; stream.Next()) {
      }
    };
    WString message;
    EXPECT_EQ(ErrorCodeOf([&] { walk(*reader->GetWordFreqStream(u"w", live())); }, &message), 15);
    EXPECT_NE(message.find(name + u".frq"), WString::npos) << ToUtf8String(message);
    message.clear();
    EXPECT_EQ(ErrorCodeOf([&] { walk(*reader->GetWordPosStream(u"w", live())); }, &message), 15);
    EXPECT_NE(message.find(name + u".frq"), WString::npos) << ToUtf8String(message);
  }
  ClearErrorTemplatesForTesting();
}

// Documents 0, 2, 4, ... 1998: blocks of ten postings, block k ending at
// document 20k + 18.
class SkipToTest : public SegmentPostingsTest {
 protected:
  void SetUp() override {
    SegmentPostingsTest::SetUp();
    auto list = std::make_shared<MemoryPostings>();
    for (int i = 0; i < 1000; ++i) list->Add(2 * i, {{i, 1}, {i + 5, 2}});
    list_ = list;
    reader_ = Open(list_);
  }

  List list_;
  Ref<SegmentReader> reader_;
};

TEST_P(SkipToTest, TargetAtOrBelowTheCurrentDocumentDoesNotMove) {
  Ref<WordFreqStreamReader> stream = reader_->GetWordFreqStream(u"w", AcceptAll());
  auto& segment = dynamic_cast<SegmentWordFreqStreamReader&>(*stream);
  ASSERT_TRUE(stream->SkipTo(30));
  ASSERT_EQ(stream->Doc(), 30);
  const int32_t jumps = segment.BlockJumps();
  for (int target : {30, 29, 0, -5}) {
    EXPECT_TRUE(stream->SkipTo(target));
    EXPECT_EQ(stream->Doc(), 30);
  }
  EXPECT_EQ(segment.BlockJumps(), jumps);
  stream->Next();
  EXPECT_EQ(stream->Doc(), 32);
}

TEST_P(SkipToTest, TargetsSeveralBlocksAheadSeekOncePerBlock) {
  Ref<RefusingFilter> filter = AcceptAll();
  Ref<WordPosStreamReader> stream = reader_->GetWordPosStream(u"w", filter);
  auto& segment = dynamic_cast<SegmentWordPosStreamReader&>(*stream);

  // Inside the first block: postings are read one by one.
  ASSERT_TRUE(stream->SkipTo(13));
  EXPECT_EQ(stream->Doc(), 14);
  EXPECT_EQ(segment.BlockJumps(), 0);

  // Posting 253 lies in block 25: blocks 0 to 24 are jumped over, one seek
  // each, and only postings of block 25 reach the filter.
  const int callsBefore = filter->calls;
  ASSERT_TRUE(stream->SkipTo(506));
  EXPECT_EQ(stream->Doc(), 506);
  EXPECT_EQ(segment.BlockJumps(), 25);
  EXPECT_LE(filter->calls - callsBefore, 10);
  EXPECT_EQ(Testing::CollectPositions(*stream), (std::vector<int>{253, 258}));

  // From the last posting of a block (document 518) to the next block's
  // end and beyond.
  ASSERT_TRUE(stream->SkipTo(518));
  ASSERT_TRUE(stream->SkipTo(559));
  EXPECT_EQ(stream->Doc(), 560);
  EXPECT_EQ(segment.BlockJumps(), 27);
  EXPECT_EQ(stream->Position(), 280);
  stream->Next();
  EXPECT_EQ(stream->Doc(), 562);
  EXPECT_EQ(Testing::CollectPositions(*stream), (std::vector<int>{281, 286}));
}

TEST_P(SkipToTest, TargetBeyondTheLastSkipEntryEnds) {
  for (bool positions : {false, true}) {
    Ref<WordFreqStreamReader> stream;
    if (positions) {
      stream = reader_->GetWordPosStream(u"w", AcceptAll());
    } else {
      stream = reader_->GetWordFreqStream(u"w", AcceptAll());
    }
    EXPECT_TRUE(stream->SkipTo(1998));
    EXPECT_EQ(stream->Doc(), 1998);
    EXPECT_FALSE(stream->SkipTo(1999));
    EXPECT_TRUE(stream->end);
    EXPECT_FALSE(stream->SkipTo(0));
  }
}

// Fifteen postings: a full block (documents up to 18) and a short one
// (up to 28). A target beyond the second entry's document ends the stream.
TEST_P(SegmentPostingsTest, FifteenPostingsSkipPastTheSecondEntry) {
  auto list = std::make_shared<MemoryPostings>();
  for (int i = 0; i < 15; ++i) list->Add(2 * i, {i});
  Ref<SegmentReader> reader = Open(list);
  Ref<WordPosStreamReader> stream = reader->GetWordPosStream(u"w", AcceptAll());
  ASSERT_TRUE(stream->SkipTo(27));
  EXPECT_EQ(stream->Doc(), 28);
  EXPECT_EQ(stream->Position(), 14);
  EXPECT_FALSE(stream->SkipTo(29));
  EXPECT_TRUE(stream->end);

  Ref<WordFreqStreamReader> freqs = reader->GetWordFreqStream(u"w", AcceptAll());
  EXPECT_FALSE(freqs->SkipTo(29));
  EXPECT_TRUE(freqs->end);
}

TEST_P(SegmentPostingsTest, FilterRejectingEverythingEndsAtConstruction) {
  List list = MakeList(35, 5);
  Ref<SegmentReader> reader = Open(list, 2);
  std::set<int> all;
  for (size_t i = 0; i < list->Size(); ++i) all.insert(list->Document(i));
  auto filter = MakeRef<RefusingFilter>(all);
  EXPECT_TRUE(reader->GetWordFreqStream(u"w", filter)->end);
  EXPECT_TRUE(reader->GetWordPosStream(u"w", filter)->end);
  EXPECT_EQ(filter->calls, 70);
}

TEST_P(SegmentPostingsTest, FilterRejectingAlternateDocumentsKeepsPositionsAligned) {
  List list = MakeList(57, 9);
  Ref<SegmentReader> reader = Open(list, 3);
  // The refused postings include every block's last one (index 9, 19, ...),
  // after whose occurrences the next block's length word stands.
  std::set<int> refused;
  for (size_t i = 1; i < list->Size(); i += 2) refused.insert(list->Document(i));
  Ref<WordPosStreamReader> stream = reader->GetWordPosStream(u"w", MakeRef<RefusingFilter>(refused));
  for (size_t i = 0; i < list->Size(); i += 2) {
    ASSERT_FALSE(stream->end);
    ASSERT_EQ(stream->Doc(), list->Document(i));
    ExpectOccurrences(*stream, *list, i, 3, i % 4 == 0);
    stream->Next();
  }
  EXPECT_TRUE(stream->end);
}

// Random walks of Next, SkipTo and partial position reads, through random
// filters, compared step by step with the in-memory reference stream.
TEST_P(SegmentPostingsTest, RandomWalksMatchTheReferenceStream) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 12; ++round) {
    const int count = 1 + static_cast<int>(rng() % 700);
    const int32_t payloadSize = round % 3 == 0 ? 2 : 0;
    List list = MakeList(count, rng(), static_cast<int>(rng() % 3));
    Ref<SegmentReader> reader = Open(list, payloadSize);
    std::set<int> refused;
    const uint32_t refuseOneIn = 2 + rng() % 5;
    for (size_t i = 0; i < list->Size(); ++i)
      if (rng() % refuseOneIn == 0) refused.insert(list->Document(i));
    const int last = list->Document(list->Size() - 1);

    Ref<WordPosStreamReader> actual = reader->GetWordPosStream(u"w", MakeRef<RefusingFilter>(refused));
    Ref<WordFreqStreamReader> freqs = reader->GetWordFreqStream(u"w", MakeRef<RefusingFilter>(refused));
    Testing::MemoryPosStream expected(list, MakeRef<RefusingFilter>(refused));
    for (int step = 0; step < 400 && !expected.end; ++step) {
      SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
      ASSERT_EQ(actual->end, expected.end);
      ASSERT_EQ(freqs->end, expected.end);
      ASSERT_EQ(actual->Doc(), expected.Doc());
      ASSERT_EQ(freqs->Doc(), expected.Doc());
      ASSERT_EQ(actual->Freq(), expected.Freq());
      ASSERT_EQ(freqs->Freq(), expected.Freq());
      // Read some of the occurrences.
      for (uint32_t k = rng() % 3; k > 0; --k) {
        ASSERT_EQ(actual->Position(), expected.Position());
        ASSERT_EQ(actual->Sentence(), expected.Sentence());
        const bool more = expected.NextPosition();
        ASSERT_EQ(actual->NextPosition(), more);
        if (!more) break;
      }
      if (rng() % 2 == 0) {
        actual->Next();
        freqs->Next();
        expected.Next();
      } else {
        const int target = expected.Doc() + static_cast<int>(rng() % 3 == 0 ? rng() % 5 : rng() % (last / 4 + 30)) - 2;
        const bool found = expected.SkipTo(target);
        ASSERT_EQ(actual->SkipTo(target), found) << "target " << target;
        ASSERT_EQ(freqs->SkipTo(target), found) << "target " << target;
      }
    }
    ASSERT_EQ(actual->end, expected.end);
  }
}

// The stream keeps its reader: it reads on after the caller dropped the
// reader and the directory.
TEST_P(SegmentPostingsTest, StreamOutlivesItsReader) {
  List list = MakeList(40, 3);
  Ref<SegmentReader> reader = Open(list);
  Ref<WordPosStreamReader> stream = reader->GetWordPosStream(u"w", AcceptAll());
  reader = nullptr;
  dir = nullptr;
  std::vector<int> documents;
  for (; !stream->end; stream->Next()) documents.push_back(stream->Doc());
  ASSERT_EQ(documents.size(), list->Size());
  EXPECT_EQ(documents.back(), list->Document(list->Size() - 1));
}

// One stream restarted from term to term reads each as a new stream would,
// whatever the previous term left: a walk stopped inside a skip block with
// occurrences unread, a jump, a term the segment lacks, an earlier term.
TEST_P(SegmentPostingsTest, RestartedStreamReadsEachTermAsANewOne) {
  constexpr int32_t kPayload = 3;
  const std::map<WString, List> lists = {{u"a", MakeList(137, 11)}, {u"b", MakeList(5, 12)}, {u"c", MakeList(21, 13)}};
  WriteTestSegment(*dir, u"s", lists, {.payloadSize = kPayload});
  Ref<SegmentReader> reader = Testing::OpenTestSegmentReader(dir, u"s");
  std::set<int> refused;
  for (const auto& [term, list] : lists)
    for (size_t i = 3; i < list->Size(); i += 4) refused.insert(list->Document(i));
  auto filter = MakeRef<RefusingFilter>(refused);
  auto infoOf = [&](WStringView term) {
    TermInfo info;
    reader->GetDictionary().FindTerm(term, info);
    return info;
  };

  SegmentWordPosStreamReader stream(reader->OpenPrxStream(), reader->OpenFrqStream(), infoOf(u"a"), filter,
                                    reader->GetFormat(), reader->GetDocumentCount(), nullptr);
  // Leave "a" in its second block, inside a document's occurrences.
  ASSERT_TRUE(stream.SkipTo(lists.at(u"a")->Document(14)));
  for (const WStringView term : {u"c", u"x", u"b", u"a", u"c"}) {
    SCOPED_TRACE(testing::Message() << "term " << ToUtf8String(term));
    stream.Restart(infoOf(term));
    Ref<WordPosStreamReader> fresh = reader->GetWordPosStream(WString(term), filter);
    if (fresh->end) {
      EXPECT_TRUE(stream.end);
      continue;
    }
    const MemoryPostings& list = *lists.at(WString(term));
    for (size_t i = 0; i < list.Size(); ++i) {
      if (refused.count(list.Document(i)) > 0) continue;
      ASSERT_FALSE(stream.end);
      ASSERT_EQ(stream.Doc(), list.Document(i));
      ASSERT_EQ(stream.Freq(), fresh->Freq());
      ExpectOccurrences(stream, list, i, kPayload, i % 3 != 1);
      stream.Next();
      fresh->Next();
    }
    EXPECT_TRUE(stream.end);
    EXPECT_TRUE(fresh->end);
  }
}

TEST_P(SegmentPostingsTest, HasPositionInConsumesPositionsBelowTheRange) {
  Ref<SegmentReader> reader = Open(Testing::MakePostings({{4, {1, 3, 5, 9}}}));
  Ref<WordPosStreamReader> stream = reader->GetWordPosStream(u"w", AcceptAll());
  EXPECT_FALSE(stream->HasPositionIn(5, 5));
  EXPECT_EQ(stream->Position(), 5);
  EXPECT_TRUE(stream->HasPositionIn(6, 10));
  EXPECT_EQ(stream->Position(), 9);
  EXPECT_FALSE(stream->HasPositionIn(10, 20));
}

INSTANTIATE_TEST_SUITE_P(, SegmentPostingsTest, AllDirectoryKinds(), DirectoryKindName);
INSTANTIATE_TEST_SUITE_P(, SkipToTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
