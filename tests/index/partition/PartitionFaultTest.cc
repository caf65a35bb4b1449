// Failures injected into a partition's folder: a merge that fails, a list
// that cannot be written or made durable, and a sweep over every write,
// sync, rename and deletion of a merge, each followed by a reopening that
// must find every document that was on disk before.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "index/partition/PartitionManager.h"
#include "index/partition/SegmentListReplacement.h"
#include "index/merge/SegmentMerger.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/PartitionFixture.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

using namespace Testing;

const char* FaultName(Fault kind) {
  switch (kind) {
    case Fault::Create: return "create";
    case Fault::Write: return "write";
    case Fault::SyncFile: return "file sync";
    case Fault::Rename: return "rename";
    case Fault::Delete: return "delete";
    case Fault::SyncFolder: return "folder sync";
    case Fault::OpenForReading: return "opening for reading";
  }
  return "?";
}

class PartitionFaultTest : public PartitionFixture {
 protected:
  // A partition over a faulty folder: documents 0 to 2 merged into "en4" on
  // disk, 3 and 4 in memory ("en5", "en6"); the next segment is "en7".
  Ref<PartitionManager> Prepare(const Ref<Directory>& inner) {
    faulty = MakeRef<FaultyDirectory>(inner);
    Ref<PartitionManager> partition = OpenPartition(faulty);
    partition->AddChangeListener(&changes);
    AddTestDocuments(*partition, 0, 3);
    partition->Flush();
    AddTestDocuments(*partition, 3, 2);
    faulty->ResetCounts();
    return partition;
  }

  // What a new opening of the folder finds of the documents on disk before
  // (0 to 2) and of those that were in memory (3 and 4).
  void ExpectReopeningFindsTheDocuments(const Ref<Directory>& inner) {
    Ref<PartitionManager> reopened = OpenPartition(inner);
    Ref<IIndex> index = reopened->GetIndex();
    EXPECT_EQ(CountIndexed(index, 0, 3), 3) << "a document on disk was lost";
    const int moved = CountIndexed(index, 3, 2);
    EXPECT_TRUE(moved == 0 || moved == 2) << moved;
    EXPECT_EQ(index->GetNumberOfDocuments(), 3 + moved);
  }

  ChangeRecorder changes;  // outlives every partition
  Ref<FaultyDirectory> faulty;
};

TEST_F(PartitionFaultTest, AnErrorMidMergeLeavesTheListAndRemovesThePartialFiles) {
  Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
  Ref<PartitionManager> partition = Prepare(inner);
  const std::vector<WString> before = SortedFileNames(*inner);
  const Bytes list = ReadAllBytes(*inner, u"en0segments");
  ASSERT_EQ(changes.Merges(), 1);

  faulty->FailAt(Fault::Write, 3);
  try {
    partition->Flush();
    ADD_FAILURE() << "no error";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 14);
  }
  EXPECT_TRUE(faulty->Fired());
  EXPECT_EQ(SortedFileNames(*inner), before) << "the new segment's files are removed";
  EXPECT_EQ(ReadAllBytes(*inner, u"en0segments"), list);
  EXPECT_EQ(changes.Merges(), 1);
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 2);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 3);
  ExpectReopeningFindsTheDocuments(inner);

  // The next flush does what the failed one could not.
  partition->Flush();
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 5), 5);
  EXPECT_EQ(partition->GetStatus() & ~PartitionManager::kStatusIndexCached, 0u);
}

TEST_F(PartitionFaultTest, AMergeThatFailsInsideAnAddKeepsTheDocument) {
  Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
  Ref<PartitionManager> partition = Prepare(inner);
  partition->SetMinMergeDocs(3);
  const int addsBefore = changes.Adds();
  faulty->FailAt(Fault::Write, 1);
  EXPECT_THROW(partition->AddDocument(NewTestDocument(5)), ServerRuntimeError);
  EXPECT_EQ(changes.Adds(), addsBefore + 1);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 3);
  partition->Flush();
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 6), 6);
}

// The list is the last step of a merge: when it cannot be put in place, no
// source may go, on disk or in memory.
TEST_F(PartitionFaultTest, AListThatCannotBeWrittenGivesUpNoSource) {
  struct Case {
    Fault kind;
    const WChar* file;
  };
  const Case cases[] = {{Fault::Create, u"en0segments.new"},
                        {Fault::Write, u"en0segments.new"},
                        {Fault::SyncFile, u"en0segments.new"},
                        {Fault::Rename, u"en0segments"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FaultName(c.kind));
    Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
    Ref<PartitionManager> partition = Prepare(inner);
    const Bytes list = ReadAllBytes(*inner, u"en0segments");
    faulty->FailAt(c.kind, 1, c.file);
    EXPECT_THROW(partition->Optimize(), ServerRuntimeError);
    ASSERT_TRUE(faulty->Fired());
    EXPECT_EQ(ReadAllBytes(*inner, u"en0segments"), list);
    EXPECT_FALSE(inner->FileExists(u"en0segments.new"));
    EXPECT_TRUE(HasFilesOf(*inner, u"en4")) << "a merged source was deleted";
    EXPECT_FALSE(HasFilesOf(*inner, u"en7"));
    EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
    EXPECT_EQ(partition->GetSegmentCounts().inMemory, 2);
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 3);
    ExpectReopeningFindsTheDocuments(inner);

    partition->Optimize();
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 5), 5);
    EXPECT_FALSE(HasFilesOf(*inner, u"en4"));
  }
}

// Renamed into place but not known to be durable: the new list is in
// force, and its sources stay on disk until a later list is durable.
TEST_F(PartitionFaultTest, AListNotKnownToBeDurableKeepsItsSources) {
  Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
  Ref<PartitionManager> partition = Prepare(inner);
  faulty->FailAt(Fault::SyncFolder, 1);
  EXPECT_THROW(partition->Optimize(), ServerRuntimeError);
  ASSERT_TRUE(faulty->Fired());
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 0);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 5), 5);
  EXPECT_TRUE(HasFilesOf(*inner, u"en4"));
  EXPECT_TRUE(HasFilesOf(*inner, u"en7"));

  AddTestDocuments(*partition, 5, 1);
  partition->Flush();
  EXPECT_FALSE(HasFilesOf(*inner, u"en4"));
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 6), 6);
}

// A merge makes each file of its segment durable once, however many
// sub-files the document-data container holds; the only other file synced
// is the new list.
TEST_F(PartitionFaultTest, AMergeSyncsEachFileOfTheSegmentOnce) {
  Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
  Ref<PartitionManager> partition = Prepare(inner);
  partition->Flush();  // 3 and 4 merge into en7
  int segmentFiles = 0;
  for (const WString& name : SortedFileNames(*inner)) {
    if (!name.starts_with(u"en7.")) continue;
    ++segmentFiles;
    EXPECT_EQ(faulty->Count(Fault::SyncFile, name), 1) << ToUtf8String(name);
  }
  EXPECT_GT(segmentFiles, 1);
  // The new list too is synced once, by its writer, not again when it is
  // put in place.
  EXPECT_EQ(faulty->Count(Fault::SyncFile, u"en0segments.new"), 1);
  EXPECT_EQ(faulty->Count(Fault::SyncFile), segmentFiles + 1);
}

// When the new list takes the place of the old one, the new segment and
// the list's own data are already durable: nothing is listed before it is
// synced.
TEST_F(PartitionFaultTest, ASegmentAndItsListAreSyncedBeforeTheListIsPutInPlace) {
  Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
  Ref<PartitionManager> partition = Prepare(inner);
  faulty->FailAt(Fault::Rename, 1, u"en0segments");
  EXPECT_THROW(partition->Flush(), ServerRuntimeError);
  ASSERT_TRUE(faulty->Fired());
  // Every file the flush wrote (the segment's and the list) was synced
  // once by then.
  EXPECT_GT(faulty->Count(Fault::Create, u"en0segments.new"), 0);
  EXPECT_GT(faulty->Count(Fault::Create), 2);
  EXPECT_EQ(faulty->Count(Fault::SyncFile), faulty->Count(Fault::Create));
  EXPECT_EQ(faulty->Count(Fault::SyncFile, u"en0segments.new"), 1);
  ExpectReopeningFindsTheDocuments(inner);
}

// Every operation of each kind that an Optimize performs fails in turn.
TEST_F(PartitionFaultTest, EveryInjectedFailureKeepsWhatWasOnDisk) {
  for (const Fault kind :
       {Fault::Create, Fault::Write, Fault::SyncFile, Fault::Rename, Fault::Delete, Fault::SyncFolder}) {
    int operations;
    {
      Ref<PartitionManager> partition = Prepare(MakeRef<RAMDirectory>());
      partition->Optimize();
      operations = faulty->Count(kind);
    }
    EXPECT_GT(operations, 0) << FaultName(kind);
    for (int n = 1; n <= operations; ++n) {
      SCOPED_TRACE(testing::Message() << FaultName(kind) << " " << n << " of " << operations);
      Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
      Ref<PartitionManager> partition = Prepare(inner);
      faulty->FailAt(kind, n);
      try {
        partition->Optimize();
      } catch (const ServerRuntimeError& e) {
        EXPECT_EQ(e.code, 14);
      }
      ASSERT_TRUE(faulty->Fired());
      EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 3);
      ExpectReopeningFindsTheDocuments(inner);
      faulty->Heal();
      partition->Optimize();
      EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 5), 5);
    }
  }
}

// A rebalance that fails while it replaces a list rolls that list back in
// the running process, wherever the replacement stopped.
TEST_F(PartitionFaultTest, AFailedReplacementIsRolledBackInTheRunningProcess) {
  struct Case {
    Fault kind;
    const WChar* file;
  };
  const Case cases[] = {{Fault::Rename, u"en0segments.old"},
                        {Fault::SyncFolder, u""},
                        {Fault::Create, u"en0segments.new"},
                        {Fault::Rename, u"en0segments"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FaultName(c.kind));
    SCOPED_TRACE(ToUtf8String(c.file));
    Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
    Ref<PartitionManager> partition = Prepare(inner);
    const Bytes list = ReadAllBytes(*inner, u"en0segments");
    {
      PartitionManager::LockScope lock(*partition, PartitionManager::kRebalanceBit);
      SegmentListReplacement replacement(*partition);
      SegmentMerger merger;
      replacement.CollectSources(merger);
      const WString name = partition->NewSegmentName();
      ASSERT_TRUE(merger.Merge(faulty, name, 0, 0, SegmentMerger::kAllDocuments));
      faulty->FailAt(c.kind, 1, c.file);
      EXPECT_THROW(replacement.Replace(name, merger.GetDocumentsWritten()), ServerRuntimeError);
      EXPECT_TRUE(faulty->Fired());
      faulty->Heal();
      replacement.RollBack();
    }
    EXPECT_EQ(ReadAllBytes(*inner, u"en0segments"), list);
    EXPECT_FALSE(inner->FileExists(u"en0segments.old"));
    EXPECT_FALSE(HasFilesOf(*inner, u"en7"));
    EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
    EXPECT_EQ(partition->GetSegmentCounts().inMemory, 2);
    EXPECT_EQ(partition->GetDocumentCount(), 5);
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 3);
    partition->Flush();
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 5), 5);
  }
}

TEST_F(PartitionFaultTest, ARollBackThatCannotRenameFailsTheOpeningAndIsDoneLater) {
  Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
  {
    Ref<PartitionManager> partition = OpenPartition(inner);
    AddTestDocuments(*partition, 0, 2);
    partition->Flush();  // en3
  }
  // A rebalance's state: the saved list and a new one naming another segment.
  ASSERT_TRUE(inner->RenameFile(u"en0segments", u"en0segments.old"));
  WriteTestDocumentSegment(*inner, u"en4", 7, settings);
  {
    Ref<OutputStream> out = inner->CreateOutput(u"en0segments");
    const std::vector<SegmentsFileEntry> entries = {{u"en4", u"", 1}};
    WriteSegmentsFile(*out, 4, entries);
    out->Close();
  }
  faulty = MakeRef<FaultyDirectory>(inner);
  faulty->FailAt(Fault::Rename, 1, u"en0segments");
  EXPECT_THROW(OpenPartition(faulty, 0, true), ServerRuntimeError);
  EXPECT_TRUE(inner->FileExists(u"en0segments.old"));
  EXPECT_TRUE(HasFilesOf(*inner, u"en3"));

  Ref<PartitionManager> partition = OpenPartition(inner, 0, true);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 2), 2);
  EXPECT_FALSE(HasFilesOf(*inner, u"en4"));
  EXPECT_FALSE(inner->FileExists(u"en0segments.old"));
}

}  // namespace
}  // namespace Toveld
