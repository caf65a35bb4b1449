// The partition's files on disk and in memory: the segments file as written
// and as read in every form, stored folders, recovery from ".new" and
// ".old", lists that cannot be read, and segment files no list names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "index/partition/PartitionManager.h"
#include "index/partition/SegmentListReplacement.h"
#include "index/merge/SegmentMerger.h"
#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/PartitionFixture.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

using namespace Testing;

std::vector<WString> ListedNames(Directory& directory) {
  std::vector<WString> names;
  for (const SegmentsFileEntry& entry : ReadSegmentsFile(*directory.OpenInput(u"en0segments")).entries) {
    names.push_back(entry.name);
  }
  return names;
}

// Stands in for a rebalance of one partition: its documents go into one new
// segment, which replaces its list (the old list saved as ".old").
WString ReplaceByMergedCopy(PartitionManager& partition) {
  PartitionManager::LockScope lock(partition, PartitionManager::kRebalanceBit);
  SegmentListReplacement replacement(partition);
  SegmentMerger merger;
  replacement.CollectSources(merger);
  const WString name = partition.NewSegmentName();
  const bool written = merger.Merge(partition.GetDirectory(), name, 0, 0, SegmentMerger::kAllDocuments);
  replacement.Replace(name, written ? merger.GetDocumentsWritten() : 0);
  return name;
}

class PartitionFilesTest : public PartitionFixture, public testing::WithParamInterface<DirectoryKind> {
 protected:
  void SetUp() override {
    if (GetParam() == DirectoryKind::RAM) {
      dir = MakeRef<RAMDirectory>();
    } else {
      dir = MakeFSDirectory(folder.WidePath(), false);
      folderPath = folder.WidePath() + u"/";
    }
  }

  void EmptyDirectory() {
    if (GetParam() == DirectoryKind::RAM) {
      dir->DeleteAll();
    } else {
      dir = MakeFSDirectory(folder.WidePath(), true);
    }
  }
  void WriteList(const WString& name, const std::string& hex) { WriteAllBytes(*dir, name, ParseHex(hex)); }

  TempFolder folder;
  Ref<Directory> dir;
  // The folder path a segment of `dir` stores: empty in memory.
  WString folderPath;
};

TEST_P(PartitionFilesTest, TheListIsWrittenInFormatMinus5ByteForByte) {
  Ref<PartitionManager> partition = OpenPartition(dir);
  AddTestDocuments(*partition, 0, 2);
  partition->Flush();
  const ByteVector expected = Concat({ParseHex("FF FF FF FB  00 00 00 03  00 00 00 01"), Utf8Bytes(u"en3"), {0},
                                      Utf8Bytes(folderPath), {0}, ParseHex("00 00 00 02")});
  EXPECT_EQ(HexBytes(ReadAllBytes(*dir, u"en0segments")), HexBytes(expected));
  EXPECT_FALSE(dir->FileExists(u"en0segments.new"));
}

// Segments en3 and en5 (documents 3 and 5), counter 7, listed with a folder
// the first partition does not use.
const std::string kListedFormat0 =
    "00 00 00 07  00 00 00 02"
    "03 65 6E 33  00 00 00 01"
    "03 65 6E 35  00 00 00 01";
const std::string kListedFormatMinus1 =
    "FF FF FF FF  00 00 00 07  00 00 00 02"
    "03 65 6E 33  0D 43 3A 5C 65 6C 73 65 77 68 65 72 65 5C  00 00 00 01"
    "03 65 6E 35  00  00 00 00 01";
const std::string kListedFormatMinus3 =
    "FF FF FF FD  00 00 00 07  00 00 00 02"
    "03 65 00 6E 00 33 00  0D 43 00 3A 00 5C 00 65 00 6C 00 73 00 65 00 77 00 68 00 65 00 72 00 65 00 5C 00"
    "00 00 00 01"
    "03 65 00 6E 00 35 00  00  00 00 00 01";
const std::string kListedFormatMinus5 =
    "FF FF FF FB  00 00 00 07  00 00 00 02"
    "65 6E 33 00  43 3A 5C 65 6C 73 65 77 68 65 72 65 5C 00  00 00 00 01"
    "65 6E 35 00  00  00 00 00 01";

TEST_P(PartitionFilesTest, EveryFormOfTheListOpensTheSameSegments) {
  WriteTestDocumentSegment(*dir, u"en3", 3, settings);
  WriteTestDocumentSegment(*dir, u"en5", 5, settings);
  struct Case {
    const char* label;
    const WChar* file;
    const std::string& hex;
  };
  const Case cases[] = {{"0", u"en0segments", kListedFormat0},
                        {"-1", u"en0segments", kListedFormatMinus1},
                        {"-3", u"en0segments", kListedFormatMinus3},
                        {"-5", u"en0segments", kListedFormatMinus5},
                        {"oldest layout", u"segments", kListedFormat0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir->DeleteFile(u"en0segments");
    dir->DeleteFile(u"segments");
    WriteList(c.file, c.hex);
    Ref<PartitionManager> partition = OpenPartition(dir);
    EXPECT_EQ(partition->GetSegmentCounter(), 7);
    EXPECT_EQ(partition->GetDocumentCount(), 2);
    EXPECT_EQ(partition->GetSegmentCounts().onDisk, 2);
    Ref<IIndex> index = partition->GetIndex();
    ASSERT_TRUE(index);
    EXPECT_EQ(index->GetMaxDocument(), 2);
    EXPECT_EQ(CountIndexed(index, 3, 1), 1);
    EXPECT_EQ(CountIndexed(index, 5, 1), 1);
  }
}

TEST_P(PartitionFilesTest, RecoversTheListFromACompleteNewFile) {
  Ref<PartitionManager> partition = OpenPartition(dir);
  AddTestDocuments(*partition, 0, 2);
  partition->Flush();
  partition = nullptr;
  // An older writer deleted the list before renaming its successor.
  ASSERT_TRUE(dir->RenameFile(u"en0segments", u"en0segments.new"));

  partition = OpenPartition(dir);
  EXPECT_EQ(partition->GetSegmentCounter(), 3);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 2), 2);
  AddTestDocuments(*partition, 2, 1);
  partition->Flush();
  EXPECT_FALSE(dir->FileExists(u"en0segments.new"));
  EXPECT_EQ(ListedNames(*dir), (std::vector<WString>{u"en3", u"en5"}));
}

TEST_P(PartitionFilesTest, AFirstListCutShortNeverTookEffect) {
  CapturingLogSink log;
  LogSinkScope scope(&log);
  WriteList(u"en0segments.new", "FF FF FF");
  Ref<PartitionManager> partition = OpenPartition(dir);
  EXPECT_FALSE(partition->GetIndex());
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().front().level, 1);
  EXPECT_TRUE(log.Lines().front().text.starts_with("Ignoring en0segments.new, an unfinished first segments file"))
      << log.Lines().front().text;
  AddTestDocuments(*partition, 0, 1);
  partition->Flush();
  EXPECT_EQ(ListedNames(*dir), (std::vector<WString>{u"en2"}));
  EXPECT_FALSE(dir->FileExists(u"en0segments.new"));
}

TEST_P(PartitionFilesTest, AnInterruptedRebalanceRollsBackAndAFinishedOneCommits) {
  for (const bool rollBack : {true, false}) {
    SCOPED_TRACE(rollBack);
    EmptyDirectory();
    Ref<PartitionManager> partition = OpenPartition(dir);
    AddTestDocuments(*partition, 0, 2);
    partition->Flush();
    ASSERT_EQ(ListedNames(*dir), std::vector<WString>{u"en3"});
    const WString replacement = ReplaceByMergedCopy(*partition);
    ASSERT_EQ(replacement, u"en4");
    EXPECT_TRUE(dir->FileExists(u"en0segments.old"));
    EXPECT_EQ(ListedNames(*dir), std::vector<WString>{u"en4"});
    partition = nullptr;

    partition = OpenPartition(dir, 0, rollBack);
    EXPECT_FALSE(dir->FileExists(u"en0segments.old"));
    const WString kept = rollBack ? u"en3" : u"en4";
    const WString gone = rollBack ? u"en4" : u"en3";
    EXPECT_EQ(ListedNames(*dir), std::vector<WString>{kept});
    EXPECT_TRUE(HasFilesOf(*dir, kept));
    EXPECT_FALSE(HasFilesOf(*dir, gone));
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 2), 2);
  }
}

// A partition that never wrote a list saves an empty one, so that a
// roll-back also takes out what the rebalance gave it.
TEST_P(PartitionFilesTest, ARollBackEmptiesAPartitionThatHadNoList) {
  for (const bool rollBack : {true, false}) {
    SCOPED_TRACE(rollBack);
    EmptyDirectory();
    Ref<PartitionManager> partition = OpenPartition(dir);
    AddTestDocuments(*partition, 0, 2);  // in memory only
    EXPECT_EQ(ReplaceByMergedCopy(*partition), u"en3");
    EXPECT_EQ(partition->GetSegmentCounts().inMemory, 0);
    EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
    partition = nullptr;

    partition = OpenPartition(dir, 0, rollBack);
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 2), rollBack ? 0 : 2);
    EXPECT_EQ(HasFilesOf(*dir, u"en3"), !rollBack);
  }
}

// The running process ends a rebalance itself: committed, the replaced
// segments go (those in memory too); rolled back, the previous list comes
// back whole, with the documents still in memory, and the replacement goes.
TEST_P(PartitionFilesTest, AReplacedListIsCommittedOrRolledBackInTheRunningProcess) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    EmptyDirectory();
    Ref<PartitionManager> partition = OpenPartition(dir);
    AddTestDocuments(*partition, 0, 2);
    partition->Flush();                  // en3
    AddTestDocuments(*partition, 2, 1);  // en4, in memory
    {
      PartitionManager::LockScope lock(*partition, PartitionManager::kRebalanceBit);
      SegmentListReplacement replacement(*partition);
      SegmentMerger merger;
      EXPECT_EQ(replacement.CollectSources(merger), 3);
      const WString name = partition->NewSegmentName();
      ASSERT_TRUE(merger.Merge(partition->GetDirectory(), name, 0, 0, SegmentMerger::kAllDocuments));
      replacement.Replace(name, merger.GetDocumentsWritten());
      EXPECT_EQ(ListedNames(*dir), std::vector<WString>{u"en5"});
      EXPECT_EQ(partition->GetSegmentCounts().inMemory, 0);
      if (commit) {
        replacement.Commit();
      } else {
        replacement.RollBack();
      }
    }
    EXPECT_FALSE(dir->FileExists(u"en0segments.old"));
    EXPECT_EQ(partition->GetDocumentCount(), 3);
    if (commit) {
      EXPECT_EQ(ListedNames(*dir), std::vector<WString>{u"en5"});
      EXPECT_FALSE(HasFilesOf(*dir, u"en3"));
      EXPECT_EQ(SortedFileNames(*partition->GetMemoryDirectory()), std::vector<WString>{});
      EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 3);
    } else {
      EXPECT_EQ(ListedNames(*dir), std::vector<WString>{u"en3"});
      EXPECT_FALSE(HasFilesOf(*dir, u"en5"));
      EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
      EXPECT_EQ(partition->GetSegmentCounts().inMemory, 1);
      EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 2);
      partition->Flush();
      EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 3);
    }
    partition = nullptr;
    partition = OpenPartition(dir, 0, true);
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 3);
  }
}

TEST_P(PartitionFilesTest, AListThatCannotBeReadFailsTheOpeningAndStays) {
  for (const WChar* file : {u"en0segments", u"segments"}) {
    SCOPED_TRACE(ToUtf8String(file));
    dir->DeleteFile(u"en0segments");
    dir->DeleteFile(u"segments");
    WriteList(file, "FF FF FF FB 00");
    try {
      OpenPartition(dir);
      ADD_FAILURE() << "opened";
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 15);
    }
    EXPECT_EQ(HexBytes(ReadAllBytes(*dir, file)), "FF FF FF FB 00");
  }
}

// Entries have no framing: a list whose count was damaged (zeroed, too
// small, too large) would open as a shorter list, and the next merge would
// write it without the rest.
TEST_P(PartitionFilesTest, AListWhoseCountDisagreesWithItsLengthFailsTheOpeningAndStays) {
  {
    Ref<PartitionManager> partition = OpenPartition(dir);
    AddTestDocuments(*partition, 0, 1);
    partition->Flush();  // en2
    AddTestDocuments(*partition, 1, 1);
    partition->Flush();  // en4
  }
  const Bytes whole = ReadAllBytes(*dir, u"en0segments");
  ASSERT_EQ(whole[11], 2);
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  for (const uint8_t count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    Bytes damaged = whole;
    damaged[11] = count;
    WriteAllBytes(*dir, u"en0segments", damaged);
    WString message;
    EXPECT_EQ(ErrorCodeOf([&] { OpenPartition(dir); }, &message), 15);
    EXPECT_NE(message.find(u"en0segments"), WString::npos) << ToUtf8String(message);
    EXPECT_EQ(ReadAllBytes(*dir, u"en0segments"), damaged);
    EXPECT_TRUE(HasFilesOf(*dir, u"en2"));
    EXPECT_TRUE(HasFilesOf(*dir, u"en4"));
  }
  ClearErrorTemplatesForTesting();
  WriteAllBytes(*dir, u"en0segments", whole);
  EXPECT_EQ(CountIndexed(OpenPartition(dir)->GetIndex(), 0, 2), 2);
}

// A segment the list names is never given up: whatever keeps it from
// opening, the partition is not opened, its list and files stay as they
// are, and once the cause is gone it opens with every document.
TEST_P(PartitionFilesTest, AListedSegmentThatCannotBeOpenedFailsTheOpeningUntilItCan) {
  CapturingLogSink log;
  LogSinkScope scope(&log);
  {
    Ref<PartitionManager> partition = OpenPartition(dir);
    AddTestDocuments(*partition, 0, 2);
    partition->Flush();  // en3
    AddTestDocuments(*partition, 2, 1);
    partition->Flush();  // en5
  }
  // Document 0 deleted.
  WriteAllBytes(*dir, u"en3.del", ParseHex("00 00 00 01  00 00 00 01  01 00 00 00"));
  const Bytes list = ReadAllBytes(*dir, u"en0segments");
  // Too many open files, no permission or a device error, as the segment's
  // first file, a later one's or its deletions are opened.
  for (const WChar* file : {u"en3.ddi", u"en5.ddi", u"en3.del"}) {
    SCOPED_TRACE(ToUtf8String(file));
    Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(dir);
    faulty->FailAt(Fault::OpenForReading, 1, file, true);
    EXPECT_EQ(ErrorCodeOf([&] { OpenPartition(faulty); }), 13);
    ASSERT_TRUE(faulty->Fired());
    const std::string segment = ToUtf8String(WStringView(file).substr(0, 3));
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const CapturingLogSink::Line& line) {
      return line.level == 1 && line.text.find("segment " + segment) != std::string::npos &&
             line.text.find(ToUtf8String(file)) != std::string::npos;
    })) << "the cause, with the file, is logged";
    EXPECT_EQ(ReadAllBytes(*dir, u"en0segments"), list);
    EXPECT_TRUE(HasFilesOf(*dir, u"en3"));
    EXPECT_TRUE(HasFilesOf(*dir, u"en5"));

    Ref<PartitionManager> partition = OpenPartition(dir);
    EXPECT_EQ(partition->GetSegmentCounts().onDisk, 2);
    EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 2);
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 1, 2), 2);
  }
}

TEST_P(PartitionFilesTest, AListedNameWithNoSegmentBehindItFailsTheOpeningAndStays) {
  WriteTestDocumentSegment(*dir, u"en3", 3, settings);
  WriteTestDocumentSegment(*dir, u"en5", 5, settings);
  struct Case {
    const char* label;
    std::string hex;
    int32_t code;
  };
  const Case cases[] = {
      {"missing", "65 6E 34 00  00  00 00 00 01", 12},
      {"not a plain file name", "2E 2E 00  00  00 00 00 01", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string hex = "FF FF FF FB  00 00 00 07  00 00 00 03"
                            "65 6E 33 00  00  00 00 00 01" +
                            c.hex + "65 6E 35 00  00  00 00 00 01";
    WriteList(u"en0segments", hex);
    EXPECT_EQ(ErrorCodeOf([&] { OpenPartition(dir); }), c.code);
    EXPECT_EQ(ReadAllBytes(*dir, u"en0segments"), ParseHex(hex));
    EXPECT_TRUE(HasFilesOf(*dir, u"en3"));
    EXPECT_TRUE(HasFilesOf(*dir, u"en5"));
  }
}

TEST_P(PartitionFilesTest, SegmentFilesNoListNamesAreRemovedOnOpen) {
  WriteTestDocumentSegment(*dir, u"en3", 3, settings);
  WriteList(u"en0segments",
            "FF FF FF FB  00 00 00 05  00 00 00 01"
            "65 6E 33 00  00  00 00 00 01");
  for (const WChar* name : {u"en2.frq", u"en6.frq", u"en6.tmp", u"en17.ddi", u"en.frq", u"notes.txt"}) {
    WriteAllBytes(*dir, name, {1});
  }
  Ref<PartitionManager> partition = OpenPartition(dir);
  for (const WChar* name : {u"en2.frq", u"en6.frq", u"en6.tmp", u"en17.ddi"}) {
    EXPECT_FALSE(dir->FileExists(name)) << ToUtf8String(name);
  }
  for (const WChar* name : {u"en.frq", u"notes.txt", u"en0segments"}) {
    EXPECT_TRUE(dir->FileExists(name)) << ToUtf8String(name);
  }
  EXPECT_TRUE(HasFilesOf(*dir, u"en3"));
  EXPECT_EQ(partition->NewSegmentName(), u"en6");
}

// A process killed in a partition's first flush leaves a whole segment no
// list names: kept while there is no list, it goes at the first opening
// that finds one. The folder's other files stay.
TEST_P(PartitionFilesTest, ASegmentOfAnUnfinishedFirstFlushGoesOnceAListExists) {
  WriteTestDocumentSegment(*dir, u"en3", 3, settings);
  const WChar* others[] = {u"deleted.db", u"ReBalance.Lock", u"en_model.dat", u"en3a.frq", u"notes.txt"};
  for (const WChar* name : others) WriteAllBytes(*dir, name, {1});
  Ref<PartitionManager> partition = OpenPartition(dir);
  EXPECT_TRUE(HasFilesOf(*dir, u"en3"));
  AddTestDocuments(*partition, 0, 1);
  partition->Flush();
  ASSERT_EQ(ListedNames(*dir), std::vector<WString>{u"en5"});
  partition = nullptr;

  partition = OpenPartition(dir);
  EXPECT_FALSE(HasFilesOf(*dir, u"en3"));
  EXPECT_TRUE(HasFilesOf(*dir, u"en5"));
  for (const WChar* name : others) EXPECT_TRUE(dir->FileExists(name)) << ToUtf8String(name);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 1), 1);
  EXPECT_EQ(partition->NewSegmentName(), u"en6");
}

TEST_P(PartitionFilesTest, TheCounterNeverFallsBehindANameOnDisk) {
  // A counter behind a listed segment.
  WriteTestDocumentSegment(*dir, u"en3", 3, settings);
  WriteList(u"en0segments",
            "FF FF FF FB  00 00 00 02  00 00 00 01"
            "65 6E 33 00  00  00 00 00 01");
  EXPECT_EQ(OpenPartition(dir)->NewSegmentName(), u"en4");

  // No list at all: whatever is found is kept, and numbered past.
  dir->DeleteFile(u"en0segments");
  WriteAllBytes(*dir, u"en6.frq", {1});
  Ref<PartitionManager> partition = OpenPartition(dir);
  EXPECT_TRUE(dir->FileExists(u"en6.frq"));
  EXPECT_TRUE(HasFilesOf(*dir, u"en3"));
  EXPECT_EQ(partition->NewSegmentName(), u"en7");
}

// Files an unfinished segment left under a name must not become part of
// the next segment given that name.
TEST_P(PartitionFilesTest, ANewSegmentNeverPicksUpStaleFilesOfItsName) {
  Ref<PartitionManager> partition = OpenPartition(dir);
  AddTestDocuments(*partition, 0, 2);  // en1, en2 in memory
  // Deletions of document 0, as an earlier "en3" might have left them.
  WriteAllBytes(*dir, u"en3.del", ParseHex("00 00 00 01  00 00 00 01  01 00 00 00"));
  partition->Flush();
  ASSERT_EQ(ListedNames(*dir), std::vector<WString>{u"en3"});
  EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 2);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 2), 2);
}

class PartitionFoldersTest : public PartitionFixture {};

TEST_F(PartitionFoldersTest, StoredFoldersAreHonouredExceptByTheFirstPartition) {
  TempFolder own;
  TempFolder other;
  Ref<Directory> dir = MakeFSDirectory(own.WidePath(), false);
  Ref<Directory> otherDir = MakeFSDirectory(other.WidePath(), false);
  WriteTestDocumentSegment(*otherDir, u"en3", 3, settings);
  WriteTestDocumentSegment(*dir, u"en4", 4, settings);
  // en3 in the other folder (with the separators of the old system), en4 in
  // the partition's own folder named by its path.
  WString otherPath = other.WidePath() + u"\\";
  std::replace(otherPath.begin(), otherPath.end(), u'/', u'\\');
  Ref<OutputStream> out = dir->CreateOutput(u"en0segments");
  const std::vector<SegmentsFileEntry> entries = {{u"en3", otherPath, 1}, {u"en4", own.WidePath() + u"/", 1}};
  WriteSegmentsFile(*out, 4, entries);
  out->Close();
  out = nullptr;

  EXPECT_EQ(ErrorCodeOf([&] { OpenPartition(dir, 0); }), 12) << "en3 is looked for in the partition's own folder";
  Ref<PartitionManager> second = OpenPartition(dir, 1);
  EXPECT_EQ(second->GetSegmentCounts().onDisk, 2);
  EXPECT_EQ(CountIndexed(second->GetIndex(), 3, 2), 2);
  // Optimize brings everything into the partition's own folder.
  second->Optimize();
  EXPECT_EQ(ListedNames(*dir), std::vector<WString>{u"en5"});
  EXPECT_FALSE(HasFilesOf(*otherDir, u"en3"));
  EXPECT_FALSE(HasFilesOf(*dir, u"en4"));
  EXPECT_EQ(ReadSegmentsFile(*dir->OpenInput(u"en0segments")).entries[0].directory, own.WidePath() + u"/");
  // One segment in its own folder, named by its path, is left alone.
  second = nullptr;
  second = OpenPartition(dir, 1);
  second->Optimize();
  EXPECT_EQ(ListedNames(*dir), std::vector<WString>{u"en5"});
  EXPECT_EQ(CountIndexed(second->GetIndex(), 3, 2), 2);
}

INSTANTIATE_TEST_SUITE_P(, PartitionFilesTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
