// A partition's side of delta packages: the merged copy of its documents
// from a given number on, written with its own segments file into another
// folder, and taking such a folder's segments into the list; names from a
// package that would leave its folder are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/partition/PartitionManager.h"
#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/PartitionFixture.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using namespace Testing;

class PartitionDeltaTest : public PartitionFixture {
 protected:
  // A partition of its own folder holding documents first .. first + count
  // - 1 in one segment on disk.
  Ref<PartitionManager> FlushedPartition(const TempFolder& where, int first, int count) {
    Ref<PartitionManager> partition = OpenPartition(MakeFSDirectory(where.WidePath(), false));
    AddTestDocuments(*partition, first, count);
    partition->Flush();
    return partition;
  }

  void WriteList(const TempFolder& where, const std::vector<SegmentsFileEntry>& entries) {
    Ref<Directory> directory = MakeFSDirectory(where.WidePath(), false);
    Ref<OutputStream> out = directory->CreateOutput(u"en0segments");
    WriteSegmentsFile(*out, 9, entries);
    out->Close();
  }

  TempFolder home;
  TempFolder package;
};

TEST_F(PartitionDeltaTest, TheMergedCopyListsOneSegmentWithAnEmptyFolderInFormatMinus5) {
  Ref<PartitionManager> partition = FlushedPartition(home, 0, 6);  // one segment "en7"
  ASSERT_EQ(partition->GetSegmentCounter(), 7);
  // Document 4 is deleted: the copy from number 2 on takes 2, 3 and 5.
  ASSERT_TRUE(partition->GetIndex()->DeleteDocument(4));
  Ref<Directory> target = MakeRef<RAMDirectory>();

  partition->WriteMergedCopy(target, 2);

  const ByteVector expected = Concat({ParseHex("FF FF FF FB  00 00 00 08  00 00 00 01"), Utf8Bytes(u"en8"), {0},
                                      {0}, ParseHex("00 00 00 03")});
  EXPECT_EQ(HexBytes(ReadAllBytes(*target, u"en0segments")), HexBytes(expected));
  EXPECT_FALSE(target->FileExists(u"en0segments.new"));
  Ref<Segment> copy = MakeRef<Segment>(u"en8", target, &attributes, false);
  EXPECT_EQ(copy->GetMaxDocument(), 3);
  EXPECT_EQ(CountIndexed(copy, 0, 2), 0);
  EXPECT_EQ(CountIndexed(copy, 2, 2), 2);
  EXPECT_EQ(CountIndexed(copy, 5, 1), 1);
  // The partition itself is unchanged; only its counter moved on.
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 4), 4);
  EXPECT_EQ(partition->NewSegmentName(), u"en9");
}

TEST_F(PartitionDeltaTest, ACopyWithNothingToTakeListsNoSegment) {
  Ref<PartitionManager> empty = OpenPartition(MakeRef<RAMDirectory>());
  Ref<Directory> target = MakeRef<RAMDirectory>();
  empty->WriteMergedCopy(target, 0);
  std::vector<WString> names;
  target->List(names);
  EXPECT_TRUE(names.empty());

  Ref<PartitionManager> partition = FlushedPartition(home, 0, 2);  // "en3"
  partition->WriteMergedCopy(target, 2);
  EXPECT_EQ(HexBytes(ReadAllBytes(*target, u"en0segments")),
            HexBytes(ParseHex("FF FF FF FB  00 00 00 04  00 00 00 00")));
  names.clear();
  target->List(names);
  EXPECT_EQ(names, std::vector<WString>{u"en0segments"});
}

TEST_F(PartitionDeltaTest, ReloadedSegmentsAreSearchableAndOptimizedIntoThePartition) {
  {
    TempFolder elsewhere;
    Ref<PartitionManager> source = FlushedPartition(elsewhere, 10, 3);
    source->WriteMergedCopy(MakeFSDirectory(package.WidePath(), false), 0);
  }
  Ref<PartitionManager> partition = FlushedPartition(home, 0, 3);
  // Document 3 waits in memory and must stay there, behind the package's
  // segments, for the next flush.
  AddTestDocuments(*partition, 3, 1);
  ASSERT_EQ(partition->GetSegmentCounts().inMemory, 1);
  const int32_t counter = partition->GetSegmentCounter();

  partition->ReloadSegments(package.WidePath());

  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 2);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 1);
  EXPECT_EQ(partition->GetDocumentCount(), 7);
  EXPECT_EQ(partition->GetSegmentCounter(), counter);
  EXPECT_EQ(partition->GetStatus() & PartitionManager::kStatusReadingList, 0u);
  Ref<IIndex> index = partition->GetIndex();
  EXPECT_EQ(CountIndexed(index, 0, 3), 3);
  EXPECT_EQ(CountIndexed(index, 10, 3), 3);
  EXPECT_EQ(CountIndexed(index, 3, 1), 0);

  partition->Optimize();
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
  partition = nullptr;
  Ref<PartitionManager> reopened = OpenPartition(MakeFSDirectory(home.WidePath(), false));
  index = reopened->GetIndex();
  EXPECT_EQ(index->GetMaxDocument(), 7);
  EXPECT_EQ(CountIndexed(index, 0, 4), 4);
  EXPECT_EQ(CountIndexed(index, 10, 3), 3);
}

TEST_F(PartitionDeltaTest, AFolderWithoutAListChangesNothing) {
  Ref<PartitionManager> partition = FlushedPartition(home, 0, 2);
  partition->ReloadSegments(package.WidePath());
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
  EXPECT_EQ(partition->GetDocumentCount(), 2);
  EXPECT_THROW(partition->ReloadSegments(package.WidePath() + u"/missing"), ServerRuntimeError);
}

TEST_F(PartitionDeltaTest, NamesThatLeaveThePackageFolderAreRefusedWithNothingTaken) {
  // A valid segment first, so a partial take would show.
  WriteTestDocumentSegment(*MakeFSDirectory(package.WidePath(), false), u"en1", 20, settings);
  Ref<PartitionManager> partition = FlushedPartition(home, 0, 2);
  const WString bad[] = {u"../en3", u"..", u".", u"sub/en1", u"sub\\en1", u"", u"en\n1"};
  for (const WString& name : bad) {
    SCOPED_TRACE(ToUtf8String(name));
    WriteList(package, {{u"en1", u"", 1}, {name, u"", 1}});
    try {
      partition->ReloadSegments(package.WidePath());
      ADD_FAILURE() << "no error";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 12);
      EXPECT_NE(e.message.find(u"not a plain file name"), WString::npos) << ToUtf8String(e.message);
    }
    EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
    EXPECT_EQ(partition->GetDocumentCount(), 2);
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 20, 1), 0);
  }
  // A list cut short is refused as well.
  WriteList(package, {{u"en1", u"", 1}});
  {
    Ref<Directory> directory = MakeFSDirectory(package.WidePath(), false);
    const ByteVector whole = ReadAllBytes(*directory, u"en0segments");
    WriteAllBytes(*directory, u"en0segments", ByteVector(whole.begin(), whole.end() - 6));
  }
  try {
    partition->ReloadSegments(package.WidePath());
    ADD_FAILURE() << "no error";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 15);
  }
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
  // The good list is taken.
  WriteList(package, {{u"en1", u"", 1}});
  partition->ReloadSegments(package.WidePath());
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 20, 1), 1);
}

}  // namespace
}  // namespace Toveld
