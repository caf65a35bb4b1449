// The postings merge over segments written with the index's own postings
// writer: renumbering across sources, dropped documents, skip blocks,
// payload sizes and the end of a window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "index/merge/PostingsMerge.h"
#include "index/segment/SegmentReader.h"
#include "index/segment/TermDictionaryReader.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TestSegment.h"
#include "tools/dump/SegmentDump.h"

namespace Toveld {
namespace {

using Testing::MemoryPostings;
using Testing::TestSegmentOptions;
using Testing::WriteTestSegment;

using Terms = std::map<WString, std::shared_ptr<const MemoryPostings>>;

std::shared_ptr<const MemoryPostings> Postings(const std::vector<std::pair<int, std::vector<int>>>& documents) {
  auto postings = std::make_shared<MemoryPostings>();
  for (const auto& [document, positions] : documents) postings->AddPositions(document, positions);
  return postings;
}

class PostingsMergeTest : public DirectoryFixture {
 protected:
  void AddSource(const WString& name, const MergeSourceWindow& window) {
    Ref<SegmentReader> reader = Testing::OpenTestSegmentReader(dir, name);
    readers_.push_back(reader);
    sources_.push_back(PostingsMergeSource{reader->GetDictionary().GetWordStream(u""), reader->OpenFrqStream(),
                                           reader->OpenPrxStream(), reader->GetFormat(), reader->GetDocumentCount(),
                                           &window,
                                           name + u".id1"});
  }
  void Merge(const WString& name, int32_t payloadSize = 0) {
    MergePostings(*dir, name, sources_, payloadSize, kDefaultTermIndexInterval);
  }

 private:
  std::vector<Ref<SegmentReader>> readers_;
  std::vector<PostingsMergeSource> sources_;
};

// A term in both sources gets one entry with the first source's documents
// and then the second's, renumbered; a term whose only document is dropped
// is not added; positions and sentences come along.
TEST_P(PostingsMergeTest, TermInTwoSourcesIsRenumbered) {
  WriteTestSegment(*dir, u"a",
                   Terms{{u"apple", Postings({{0, {1, 7}}, {2, {3}}})}, {u"berry", Postings({{1, {2}}})}});
  WriteTestSegment(*dir, u"b", Terms{{u"apple", Postings({{1, {4}}})}, {u"cherry", Postings({{0, {5}}})}});
  // Source a has document 1 deleted.
  const MergeSourceWindow first{.source = 0, .first = 0, .limit = 3, .base = 0, .taken = 2, .ranks = {0, -1, 1}};
  const MergeSourceWindow second{.source = 1, .first = 0, .limit = 2, .base = 2, .taken = 2};
  AddSource(u"a", first);
  AddSource(u"b", second);
  Merge(u"m");
  EXPECT_EQ(DumpPostings(*dir, u"m"),
            "terms 2 payload 0\n"
            "apple df=3\n"
            "  0: 1/1 7/1\n"
            "  1: 3/1\n"
            "  3: 4/1\n"
            "cherry df=1\n"
            "  2: 5/1\n");
}

// 12 postings of which documents 3 and 7 are dropped give 10: one full
// block, its last document carried by the skip entry, and no short block.
TEST_P(PostingsMergeTest, TwelvePostingsWithTwoDroppedGiveOneFullBlock) {
  std::vector<std::pair<int, std::vector<int>>> documents;
  for (int d = 0; d < 12; ++d) documents.push_back({d, {d}});
  WriteTestSegment(*dir, u"a", Terms{{u"term", Postings(documents)}});
  MergeSourceWindow window{.source = 0, .first = 0, .limit = 12, .base = 0, .taken = 10};
  for (int d = 0, rank = 0; d < 12; ++d) window.ranks.push_back(d == 3 || d == 7 ? -1 : rank++);
  AddSource(u"a", window);
  Merge(u"m");

  auto dictionary = MakeRef<TermDictionaryReader>(dir, u"m");
  TermInfo info;
  ASSERT_TRUE(dictionary->FindTerm(u"term", info));
  EXPECT_EQ(info.docFreq, 10);
  const Bytes frq = ReadAllBytes(*dir, u"m.frq");
  // Skip entry 2 x 9 + 1 = 19 and 9 bytes; postings 1 to 9 with freq 1
  // (document 0, then deltas of 1); nothing for the tenth. The file ends
  // there.
  EXPECT_EQ(HexBytes(ByteVector(frq.begin() + static_cast<ptrdiff_t>(info.frqOffset), frq.end())),
            "13 09 01 03 03 03 03 03 03 03 03");
  const std::string start = "terms 1 payload 0\nterm df=10\n  0: 0/1\n  1: 1/1\n  2: 2/1\n  3: 4/1\n";
  EXPECT_EQ(DumpPostings(*dir, u"m").substr(0, start.size()), start);
}

// Payloads go over to the new size: padded with zeros or cut.
TEST_P(PostingsMergeTest, PayloadsFollowTheNewSize) {
  WriteTestSegment(*dir, u"a", Terms{{u"x", Postings({{0, {2}}})}}, TestSegmentOptions{.payloadSize = 2});
  WriteTestSegment(*dir, u"b", Terms{{u"x", Postings({{0, {2}}})}}, TestSegmentOptions{.payloadSize = 4});
  const MergeSourceWindow first{.source = 0, .first = 0, .limit = 1, .base = 0, .taken = 1};
  const MergeSourceWindow second{.source = 1, .first = 0, .limit = 1, .base = 1, .taken = 1};
  AddSource(u"a", first);
  AddSource(u"b", second);
  Merge(u"m", 3);
  uint8_t two[2];
  uint8_t four[4];
  Testing::TestPayload(0, 2, 2, two);
  Testing::TestPayload(0, 2, 4, four);
  EXPECT_EQ(DumpPostings(*dir, u"m"), "terms 1 payload 3\nx df=2\n  0: 2/1[" + HexBytes({two[0], two[1], 0}) +
                                          "]\n  1: 2/1[" + HexBytes({four[0], four[1], four[2]}) + "]\n");
}

// A window that ends inside a source takes none of its later documents,
// and a term left without documents is not added.
TEST_P(PostingsMergeTest, WindowEndsInsideASource) {
  std::vector<std::pair<int, std::vector<int>>> documents;
  for (int d = 0; d < 25; ++d) documents.push_back({d, {1, 2}});
  WriteTestSegment(*dir, u"a", Terms{{u"all", Postings(documents)}, {u"late", Postings({{20, {1}}})}});
  const MergeSourceWindow window{.source = 0, .first = 5, .limit = 8, .base = 0, .taken = 3};
  AddSource(u"a", window);
  Merge(u"m");
  EXPECT_EQ(DumpPostings(*dir, u"m"),
            "terms 1 payload 0\n"
            "all df=3\n"
            "  0: 1/1 2/1\n"
            "  1: 1/1 2/1\n"
            "  2: 1/1 2/1\n");
}

// A source posting beyond the source's document count is a damaged file,
// not the end of the source's part of the window.
TEST_P(PostingsMergeTest, APostingBeyondItsSourceIsADamagedFile) {
  WriteTestSegment(*dir, u"a", Terms{{u"w", Postings({{0, {1}}, {1, {1}}, {9, {1}}})}},
                   TestSegmentOptions{.documentCount = 3});
  const MergeSourceWindow window{.source = 0, .first = 0, .limit = 3, .base = 0, .taken = 3};
  AddSource(u"a", window);
  EXPECT_EQ(Testing::ErrorCodeOf([&] { Merge(u"m"); }), 15);
}

INSTANTIATE_TEST_SUITE_P(, PostingsMergeTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
