// Merges that take segments of the older layouts (format versions 0 to 7):
// the new segment is a current one and holds what the same content in the
// current layout gives, also for the version-0 forms the merge rewrites
// (title lengths, stored words, sentence texts, terms with U+2029).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/segment/Segment.h"
#include "index/format/SegmentFileNames.h"
#include "index/merge/SegmentMerger.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/LegacySegment.h"
#include "tests/support/TestAttributeManager.h"
#include "tools/dump/SegmentDump.h"

namespace Toveld {
namespace {

using namespace Testing;

class LegacySegmentMergeTest : public DirectoryFixture {
 protected:
  Ref<Segment> Open(const WString& name) { return MakeRef<Segment>(name, dir, &attributes, false); }

  // Merges the window of the sources into `name` and opens the result.
  Ref<Segment> Merge(const std::vector<Ref<Segment>>& sources, const WString& name, int32_t firstDocument = 0,
                     int32_t maxDocuments = SegmentMerger::kAllDocuments) {
    SegmentMerger merger;
    for (const Ref<Segment>& source : sources) merger.AddSource(source);
    EXPECT_TRUE(merger.Merge(dir, name, 0, firstDocument, maxDocuments));
    return Open(name);
  }

  TestAttributeManager attributes;
  LegacySample sample{attributes};
};

TEST_P(LegacySegmentMergeTest, EveryOlderVersionMergesIntoACurrentSegment) {
  WriteCurrentSegment(*dir, u"partner", sample.ContentFor(8));
  Ref<Segment> partner = Open(u"partner");
  for (int32_t version = 0; version <= 7; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    const std::string v = std::to_string(version);
    const LegacySegmentContent content = sample.ContentFor(version);
    WriteLegacySegment(*dir, UTF8ToWide("old" + v), content, version);
    WriteCurrentSegment(*dir, UTF8ToWide("same" + v), content);
    Ref<Segment> old = Open(UTF8ToWide("old" + v));
    Ref<Segment> same = Open(UTF8ToWide("same" + v));
    ASSERT_TRUE(old->DeleteDocument(4));
    ASSERT_TRUE(same->DeleteDocument(4));

    Ref<Segment> merged = Merge({old, partner}, UTF8ToWide("merged" + v));
    Ref<Segment> expected = Merge({same, partner}, UTF8ToWide("expected" + v));
    EXPECT_EQ(merged->GetFormat().version, 8);
    EXPECT_EQ(merged->GetMaxDocument(), 2 * LegacySample::kDocuments - 1);
    EXPECT_FALSE(dir->FileExists(UTF8ToWide("merged" + v + ".ver")));
    EXPECT_FALSE(dir->FileExists(UTF8ToWide("merged" + v + ".ddx")));
    EXPECT_EQ(DumpSegment(*merged), DumpSegment(*expected));

    // A window that starts inside the older source and ends in it.
    Ref<Segment> window = Merge({old}, UTF8ToWide("window" + v), 3, 5);
    Ref<Segment> expectedWindow = Merge({same}, UTF8ToWide("expectedWindow" + v), 3, 5);
    EXPECT_EQ(window->GetMaxDocument(), 5);
    EXPECT_EQ(DumpSegment(*window), DumpSegment(*expectedWindow));
  }
}

// Version 0 wrote U+2029 into terms where the current analysis writes
// U+000A. A term that holds it moves in the order when it is merged, and
// one that becomes a term the source also holds joins its postings.
TEST_P(LegacySegmentMergeTest, VersionZeroParagraphSeparatorsBecomeLineFeeds) {
  LegacySegmentContent old = sample.ContentFor(0);
  old.terms[u"line\nbreak"] = MakePostings({{1, {4}}, {6, {2}}});
  old.terms[u"line break"] = MakePostings({{2, {1}}});
  old.terms[u"line\u2029break"] = MakePostings({{1, {2}}, {3, {5}}});
  old.terms[u"para\u2029"] = MakePostings({{0, {9}}});
  WriteLegacySegment(*dir, u"old", old, 0);

  LegacySegmentContent same = sample.ContentFor(0);
  same.terms[u"line\nbreak"] = MakePostings({{1, {2, 4}}, {3, {5}}, {6, {2}}});
  same.terms[u"line break"] = MakePostings({{2, {1}}});
  same.terms[u"para\n"] = MakePostings({{0, {9}}});
  WriteCurrentSegment(*dir, u"same", same);
  WriteCurrentSegment(*dir, u"partner", sample.ContentFor(8));

  Ref<Segment> partner = Open(u"partner");
  Ref<Segment> merged = Merge({partner, Open(u"old")}, u"merged");
  const std::string dump = DumpPostings(*dir, u"merged");
  EXPECT_EQ(dump, DumpPostings(*Merge({partner, Open(u"same")}, u"expected")->GetDirectory(), u"expected"));
  EXPECT_EQ(dump.find("\xE2\x80\xA9"), std::string::npos) << dump;
  EXPECT_NE(dump.find("line\nbreak df=3"), std::string::npos) << dump;
}

// A damaged count in an older source ends the merge with 15, and nothing of
// the new segment stays.
TEST_P(LegacySegmentMergeTest, ADamagedOlderSourceFailsTheMergeCleanly) {
  WriteLegacySegment(*dir, u"old", sample.ContentFor(0), 0);
  // Document 0's stored words: a word length past its record.
  Bytes words = ReadAllBytes(*dir, u"old.drs");
  words[8] = 0x7F;
  WriteAllBytes(*dir, u"old.drs", words);
  SegmentMerger merger;
  merger.AddSource(Open(u"old"));
  try {
    merger.Merge(dir, u"merged", 0, 0, SegmentMerger::kAllDocuments);
    ADD_FAILURE() << "no error";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 15);
  }
  std::vector<WString> names;
  dir->List(names);
  for (const WString& file : names) EXPECT_NE(file.rfind(u"merged", 0), 0u) << ToUtf8String(file);
}

INSTANTIATE_TEST_SUITE_P(, LegacySegmentMergeTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
