// The segment reader's format detection: the current layout (".frq"
// header), the legacy ".ver" file and the oldest layout without either, and
// the refusal of formats the readers cannot hold.
#include <gtest/gtest.h>

#include <functional>

#include "index/format/SegmentFormat.h"
#include "index/segment/SegmentReader.h"
#include "index/segment/SegmentWordPosStreamReader.h"
#include "index/format/TermDictionaryWriter.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/CountingDirectory.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/StreamWalk.h"
#include "tests/support/TestSegment.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;

using Testing::RefusingFilter;

class SegmentReaderTest : public DirectoryFixture {
 protected:
  // The documents of the segment "old".
  static constexpr int32_t kOldDocuments = 13;

  // The term "a" at offset 0 of both files, with three documents.
  void WriteOneTermDictionary() {
    TermDictionaryWriter writer(*dir, u"old");
    writer.AddTerm(u"a", TermInfo{3, 0, 0});
    writer.Close();
  }

  // Documents 5 (position 2), 7 (positions 1 and 4) and 12 (position 0).
  void ExpectOldTerm(int32_t payloadSize) {
    auto reader = MakeRef<SegmentReader>(dir, u"old", kOldDocuments);
    EXPECT_EQ(reader->GetFormat().payloadSize, payloadSize);
    Ref<WordFreqStreamReader> freqs = reader->GetWordFreqStream(u"a", MakeRef<RefusingFilter>());
    EXPECT_EQ(Testing::CollectDocumentsAndFreqs(*freqs), (std::vector<std::pair<int, int>>{{5, 1}, {7, 2}, {12, 1}}));
    Ref<WordPosStreamReader> positions = reader->GetWordPosStream(u"a", MakeRef<RefusingFilter>());
    EXPECT_EQ(Testing::CollectDocumentsAndPositions(*positions),
              (std::vector<std::pair<int, std::vector<int>>>{{5, {2}}, {7, {1, 4}}, {12, {0}}}));
  }
};

// No ".ver" and no ".ddi": version 0, no ".frq" header, document numbers
// stored absolute.
TEST_P(SegmentReaderTest, OldestLayoutHasAbsoluteDocumentNumbers) {
  WriteOneTermDictionary();
  WriteAllBytes(*dir, u"old.frq", {0x0B, 0x0E, 0x02, 0x19});
  WriteAllBytes(*dir, u"old.prx", {0x02, 0x01, 0x01, 0x01, 0x03, 0x00, 0x00, 0x01});
  ExpectOldTerm(0);
  auto reader = MakeRef<SegmentReader>(dir, u"old", kOldDocuments);
  EXPECT_EQ(reader->GetFormat().version, 0);
}

// A ".ver" file of version 6: skip data even for three postings (one short
// block with its skip entry and ".prx" length), one payload byte.
TEST_P(SegmentReaderTest, LegacyVersionFileGivesTheFormat) {
  WriteOneTermDictionary();
  WriteAllBytes(*dir, u"old.ver", {0, 0, 0, 6, 0, 0, 0, 10, 0, 0, 0, 1});
  WriteAllBytes(*dir, u"old.frq", {0x19, 0x04, 0x0B, 0x04, 0x02, 0x0B});
  WriteAllBytes(*dir, u"old.prx", {0x0C, 0x02, 0x01, 0xAA, 0x01, 0x01, 0xBB, 0x03, 0x00, 0xCC, 0x00, 0x01, 0xDD});
  ExpectOldTerm(1);

  auto reader = MakeRef<SegmentReader>(dir, u"old", kOldDocuments);
  EXPECT_EQ(reader->GetFormat().version, 6);
  EXPECT_EQ(reader->GetFormat().skipInterval, 10);
  Ref<WordPosStreamReader> positions = reader->GetWordPosStream(u"a", MakeRef<RefusingFilter>());
  ASSERT_TRUE(positions->SkipTo(7));
  EXPECT_EQ(positions->Payload()[0], 0xBB);
  ASSERT_TRUE(positions->NextPosition());
  EXPECT_EQ(positions->Payload()[0], 0xCC);
  positions->Next();
  EXPECT_EQ(positions->Payload()[0], 0xDD);
  EXPECT_FALSE(positions->SkipTo(13));
  // A term the segment lacks reads nothing, even with skip data always on.
  EXPECT_TRUE(reader->GetWordPosStream(u"b", MakeRef<RefusingFilter>())->end);
}

// A payload larger than a stream's inline buffer is refused when the
// segment is opened, whichever file records it.
TEST_P(SegmentReaderTest, PayloadAboveTheMaximumIsRefused) {
  Testing::WriteTestSegment(*dir, u"s", {{u"w", Testing::MakePostings({{1, {1}}})}});
  auto open = [&] { MakeRef<SegmentReader>(dir, u"s", 2); };
  {
    Ref<OutputStream> frq = dir->CreateOutput(u"s.frq");
    WriteFrqHeader(*frq, kMaxPayloadSize + 1);
    frq->Close();
  }
  WString message;
  EXPECT_EQ(ErrorCodeOf(open, &message), 15);
  EXPECT_NE(message.find(u"payload"), WString::npos) << ToUtf8String(message);

  // The largest payload is accepted.
  {
    Ref<OutputStream> frq = dir->CreateOutput(u"s.frq");
    WriteFrqHeader(*frq, kMaxPayloadSize);
    frq->Close();
  }
  auto reader = MakeRef<SegmentReader>(dir, u"s", 2);
  EXPECT_EQ(reader->GetFormat().payloadSize, kMaxPayloadSize);

  // A position stream made directly (as a merge does) checks the format
  // it is given before it reads anything.
  EXPECT_EQ(ErrorCodeOf([&] {
              SegmentWordPosStreamReader(reader->OpenPrxStream(), reader->OpenFrqStream(), TermInfo{1, 0, 0},
                                         MakeRef<RefusingFilter>(), SegmentFormat{8, 10, kMaxPayloadSize + 1}, 2,
                                         nullptr);
            }),
            15);

  WriteAllBytes(*dir, u"s.ver", {0, 0, 0, 6, 0, 0, 0, 10, 0, 0, 0x13, 0x88});
  EXPECT_EQ(ErrorCodeOf(open, &message), 15);
  EXPECT_NE(message.find(u"payload"), WString::npos) << ToUtf8String(message);
  // A skip interval below 1 is refused as well.
  WriteAllBytes(*dir, u"s.ver", {0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(ErrorCodeOf(open), 15);
}

TEST_P(SegmentReaderTest, MissingPostingsFileIsRefusedAndReleasesWhatWasOpened) {
  Testing::WriteTestSegment(*dir, u"s", {{u"w", Testing::MakePostings({{1, {1}}})}});
  ASSERT_TRUE(dir->DeleteFile(u"s.prx"));
  EXPECT_EQ(ErrorCodeOf([&] { MakeRef<SegmentReader>(dir, u"s", 2); }), 12);
  // ".frq" went back to the open-file table: a rewritten segment is read
  // afresh.
  Testing::WriteTestSegment(*dir, u"s", {{u"w", Testing::MakePostings({{4, {1}}, {6, {2}}})}});
  auto reader = MakeRef<SegmentReader>(dir, u"s", 7);
  Ref<WordFreqStreamReader> stream = reader->GetWordFreqStream(u"w", MakeRef<RefusingFilter>());
  EXPECT_EQ(Testing::CollectDocuments(*stream), (std::vector<int>{4, 6}));
}

// Once the segment is open, a term's streams are opened and read without
// asking its files for anything (on disk, without a system call): the
// files' reads, length queries and mappings stay bounded by a constant,
// not one or two per term.
TEST_P(SegmentReaderTest, ReadingEveryTermsPostingsAsksTheFilesNothingPerTerm) {
  constexpr int kTerms = 10000;
  auto termOf = [](int i) {
    WString term = u"t00000";
    for (int at = 5, n = i; n > 0; --at, n /= 10) term[static_cast<size_t>(at)] = static_cast<WChar>(u'0' + n % 10);
    return term;
  };
  // Term i: document i % 50 once, document 50 + i % 7 twice.
  {
    Testing::TestSegmentWriter writer(*dir, u"s");
    for (int i = 0; i < kTerms; ++i) {
      writer.StartTerm();
      writer.AddPosting(i % 50, 1);
      writer.AddOccurrence(3, 0);
      writer.AddPosting(50 + i % 7, 2);
      writer.AddOccurrence(1, 0);
      writer.AddOccurrence(4, 1);
      writer.FinishTerm(termOf(i));
    }
    writer.Close();
  }
  auto counting = MakeRef<Testing::CountingDirectory>(dir);
  auto reader = MakeRef<SegmentReader>(counting, u"s", 57);
  counting->ResetCounts();

  int postings = 0;
  for (int i = 0; i < kTerms; ++i) {
    const std::vector<std::pair<int, int>> expected{{i % 50, 1}, {50 + i % 7, 2}};
    Ref<WordFreqStreamReader> freqs = reader->GetWordFreqStream(termOf(i), MakeRef<RefusingFilter>());
    const auto read = Testing::CollectDocumentsAndFreqs(*freqs);
    ASSERT_EQ(read, expected) << ToUtf8String(termOf(i));
    postings += static_cast<int>(read.size());
    Ref<WordPosStreamReader> positions = reader->GetWordPosStream(termOf(i), MakeRef<RefusingFilter>());
    ASSERT_EQ(Testing::CollectDocumentsAndPositions(*positions),
              (std::vector<std::pair<int, std::vector<int>>>{{i % 50, {3}}, {50 + i % 7, {1, 4}}}));
  }
  EXPECT_EQ(postings, 2 * kTerms);
  EXPECT_LE(counting->Reads(), 3);
  EXPECT_LE(counting->Lengths(), 3);
  EXPECT_LE(counting->Maps(), 3);
}

INSTANTIATE_TEST_SUITE_P(, SegmentReaderTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
