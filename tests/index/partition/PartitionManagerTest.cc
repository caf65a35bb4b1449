// The partition: segment names and the counter, the size-tiered merge
// policy, Flush, Optimize, the cached index, the status word and the change
// events.
#include "index/partition/PartitionManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "index/DocumentInterfaces.h"
#include "index/format/SegmentFileNames.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/PartitionFixture.h"

namespace Toveld {
namespace {

using namespace Testing;

// The segments file's entries as (name, documents).
using ListedSegments = std::vector<std::pair<WString, int32_t>>;

ListedSegments ReadListedSegments(Directory& directory) {
  ListedSegments listed;
  for (const SegmentsFileEntry& entry : ReadSegmentsFile(*directory.OpenInput(u"en0segments")).entries) {
    listed.emplace_back(entry.name, entry.documents);
  }
  return listed;
}

int32_t ListedCounter(Directory& directory) {
  return ReadSegmentsFile(*directory.OpenInput(u"en0segments")).counter;
}

class PartitionManagerTest : public PartitionFixture {
 protected:
  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
};

TEST_F(PartitionManagerTest, ANewPartitionStartsAtCounterZeroAndNamesItsFirstSegmentEn1) {
  CapturingLogSink log;
  LogSinkScope scope(&log);
  Ref<PartitionManager> partition = OpenPartition(dir);
  EXPECT_EQ(partition->GetSegmentCounter(), 0);
  EXPECT_FALSE(partition->GetIndex());
  EXPECT_EQ(partition->GetDocumentCount(), 0);

  partition->AddDocument(NewTestDocument(0));
  EXPECT_TRUE(log.Has(3, "New Document Segment Added en1"));
  EXPECT_EQ(partition->GetDocumentCount(), 1);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 1);
  // Nothing reaches disk or search before a merge.
  EXPECT_FALSE(partition->GetIndex());
  EXPECT_FALSE(dir->FileExists(u"en0segments"));

  partition->Flush();
  EXPECT_EQ(ReadListedSegments(*dir), (ListedSegments{{u"en2", 1}}));
  EXPECT_EQ(ListedCounter(*dir), 2);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 1), 1);
  // The merged one-document segment is gone from memory.
  EXPECT_TRUE(log.Has(3, "Entering PartitionManager::MergeSegments"));
  EXPECT_TRUE(log.Has(3, "New segment ready"));
}

TEST_F(PartitionManagerTest, NewNamesContinueFromTheStoredCounter) {
  {
    Ref<OutputStream> out = dir->CreateOutput(u"en0segments");
    WriteSegmentsFile(*out, 41, {});
    out->Close();
  }
  Ref<PartitionManager> partition = OpenPartition(dir);
  EXPECT_EQ(partition->NewSegmentName(), u"en42");
  EXPECT_EQ(partition->NewSegmentName(), u"en43");
}

// One partition merges at 2000 documents, each of 4 partitions at 500.
TEST_F(PartitionManagerTest, TheFirstMergeComesWhenTheTrailingSegmentsHoldTheThreshold) {
  for (const int32_t partitions : {1, 4}) {
    SCOPED_TRACE(partitions);
    const int threshold = PartitionManager::kDefaultMinMergeDocs / partitions;
    Ref<RAMDirectory> directory = MakeRef<RAMDirectory>();
    ChangeRecorder changes;  // outlives the partition, which flushes when it goes
    Ref<PartitionManager> partition = OpenPartition(directory);
    partition->SetMinMergeDocs(threshold);
    changes.Watch(partition.get());
    partition->AddChangeListener(&changes);

    AddTestDocuments(*partition, 0, threshold - 1);
    EXPECT_EQ(changes.Adds(), threshold - 1);
    EXPECT_EQ(changes.Merges(), 0);
    EXPECT_FALSE(partition->GetIndex());
    EXPECT_EQ(partition->GetSegmentCounts().inMemory, threshold - 1);

    AddTestDocuments(*partition, threshold - 1, 1);
    EXPECT_EQ(changes.Merges(), 1);
    // The merge ran inside the add.
    EXPECT_EQ(changes.StatusAtMerges(), std::vector<uint32_t>{PartitionManager::kStatusAdding});
    EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
    EXPECT_EQ(partition->GetSegmentCounts().inMemory, 0);
    EXPECT_EQ(partition->GetDocumentCount(), threshold);
    EXPECT_EQ(ReadListedSegments(*directory), (ListedSegments{{FormatWide(u"en%d", threshold + 1), threshold}}));
    EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, threshold), threshold);
    // The one-document segments are gone from memory with their last
    // holder.
    std::vector<WString> names;
    partition->GetMemoryDirectory()->List(names);
    EXPECT_EQ(names, std::vector<WString>{});
  }
}

// With a threshold of 3: every third add makes a segment of 3, and the tenth
// such segment makes the next level merge them into one of 30.
TEST_F(PartitionManagerTest, LevelsGrowByTheMergeFactor) {
  ChangeRecorder changes;
  Ref<PartitionManager> partition = OpenPartition(dir);
  partition->SetMinMergeDocs(3);
  partition->AddChangeListener(&changes);
  AddTestDocuments(*partition, 0, 29);
  EXPECT_EQ(changes.Merges(), 9);
  ListedSegments listed = ReadListedSegments(*dir);
  ASSERT_EQ(listed.size(), 9u);
  for (const auto& [name, documents] : listed) EXPECT_EQ(documents, 3);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 2);

  AddTestDocuments(*partition, 29, 1);
  EXPECT_EQ(changes.Merges(), 11);
  listed = ReadListedSegments(*dir);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].second, 30);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 30), 30);
}

TEST_F(PartitionManagerTest, FlushMergesWhatIsInMemoryAndWritesDeletions) {
  ChangeRecorder changes;
  Ref<PartitionManager> partition = OpenPartition(dir);
  changes.Watch(partition.get());
  partition->AddChangeListener(&changes);
  AddTestDocuments(*partition, 0, 3);
  partition->Flush();
  EXPECT_EQ(changes.Merges(), 1);
  EXPECT_EQ(changes.StatusAtMerges(), std::vector<uint32_t>{PartitionManager::kStatusFlushing});
  EXPECT_EQ(ReadListedSegments(*dir), (ListedSegments{{u"en4", 3}}));

  // Nothing in memory: only the deletions are written.
  ASSERT_TRUE(partition->GetIndex()->DeleteDocument(1));
  EXPECT_FALSE(dir->FileExists(u"en4.del"));
  partition->Flush();
  EXPECT_EQ(changes.Merges(), 1);
  EXPECT_TRUE(dir->FileExists(u"en4.del"));
  EXPECT_EQ(ReadListedSegments(*dir), (ListedSegments{{u"en4", 3}}));
  EXPECT_EQ(partition->GetStatus() & ~PartitionManager::kStatusIndexCached, 0u);

  partition = nullptr;
  partition = OpenPartition(dir);
  EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 2);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 3), 2);
}

TEST_F(PartitionManagerTest, OptimizeLeavesOneSegmentWithoutDeletions) {
  ChangeRecorder changes;
  Ref<PartitionManager> partition = OpenPartition(dir);
  changes.Watch(partition.get());
  partition->AddChangeListener(&changes);
  AddTestDocuments(*partition, 0, 3);
  partition->Flush();
  ASSERT_EQ(changes.Merges(), 1);

  // One segment of its own folder, no deletions, nothing in memory.
  partition->Optimize();
  EXPECT_EQ(changes.Merges(), 1);
  EXPECT_EQ(ReadListedSegments(*dir), (ListedSegments{{u"en4", 3}}));

  // A deletion is merged away.
  ASSERT_TRUE(partition->GetIndex()->DeleteDocument(0));
  partition->Optimize();
  EXPECT_EQ(changes.Merges(), 2);
  EXPECT_EQ(changes.StatusAtMerges().back(), PartitionManager::kStatusOptimizing);
  EXPECT_EQ(ReadListedSegments(*dir), (ListedSegments{{u"en5", 2}}));
  EXPECT_EQ(partition->GetIndex()->GetMaxDocument(), 2);

  // Documents in memory and a second segment on disk end in one segment.
  AddTestDocuments(*partition, 3, 2);
  partition->Flush();
  AddTestDocuments(*partition, 5, 1);
  ASSERT_EQ(partition->GetSegmentCounts().onDisk, 2);
  partition->Optimize();
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 0);
  EXPECT_EQ(ReadListedSegments(*dir).size(), 1u);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 1, 5), 5);
  EXPECT_EQ(partition->GetDocumentCount(), 5);
}

TEST_F(PartitionManagerTest, MergingOnlyDeletedDocumentsLeavesNoSegment) {
  Ref<PartitionManager> partition = OpenPartition(dir);
  AddTestDocuments(*partition, 0, 2);
  partition->Flush();
  AddTestDocuments(*partition, 2, 2);
  partition->Flush();
  Ref<IIndex> index = partition->GetIndex();
  for (int d = 0; d < 4; ++d) ASSERT_TRUE(index->DeleteDocument(d));
  index = nullptr;
  partition->Optimize();
  EXPECT_EQ(ReadListedSegments(*dir), ListedSegments{});
  EXPECT_FALSE(partition->GetIndex());
  EXPECT_EQ(partition->GetDocumentCount(), 0);
  std::vector<WString> names;
  dir->List(names);
  EXPECT_EQ(names, std::vector<WString>{u"en0segments"});
}

TEST_F(PartitionManagerTest, TheCachedIndexLivesUntilTheListChanges) {
  CapturingLogSink log;
  LogSinkScope scope(&log);
  Ref<PartitionManager> partition = OpenPartition(dir);
  AddTestDocuments(*partition, 0, 1);
  partition->Flush();
  Ref<IIndex> single = partition->GetIndex();
  EXPECT_TRUE(log.Has(3, "Opening up single Segment for id=0"));
  EXPECT_EQ(partition->GetStatus(), PartitionManager::kStatusIndexCached);
  EXPECT_EQ(partition->GetIndex(), single);
  EXPECT_TRUE(log.Has(3, "Returning Existing Reader for id=0"));

  // Documents in memory leave the cached index alone.
  AddTestDocuments(*partition, 1, 1);
  EXPECT_EQ(partition->GetIndex(), single);
  partition->Flush();
  EXPECT_EQ(partition->GetStatus(), 0u);
  Ref<IIndex> both = partition->GetIndex();
  EXPECT_NE(both, single);
  EXPECT_TRUE(log.Has(3, "Opening up multiple Segments for id=0"));
  EXPECT_EQ(both->GetMaxDocument(), 2);
  // A search holding the old index goes on reading it.
  EXPECT_EQ(CountIndexed(single, 0, 1), 1);

  partition->ReleaseReaders();
  EXPECT_EQ(partition->GetStatus(), 0u);
  EXPECT_NE(partition->GetIndex(), both);

  partition->SetReadOnly(true);
  EXPECT_TRUE(partition->GetIndex()->IsReadOnly());
  EXPECT_FALSE(partition->GetIndex()->DeleteDocument(0));
}

// A document that has no engine face cannot write itself: the add fails,
// and still releases it and reports its end.
class ForeignDocument final : public InterfaceImpl<IDocumentBase> {
 public:
  explicit ForeignDocument(bool& released) : released_(released) {}
  int32_t GetLanguage() override { return 0; }
  int32_t SetLanguage(int32_t language) override { return language; }
  void AddTimeAttribute(const WChar*, int32_t) override {}
  void AddIntegerAttribute(const WChar*, int32_t) override {}
  void AddStringAttribute(const WChar*, const WChar*) override {}
  bool GetAttribute(const WChar*, const WChar** value) override {
    *value = u"";
    return false;
  }
  int32_t GetTextLength() override { return 0; }
  uint64_t GetFingerprint() override { return 0; }
  bool SetFlag(bool value) override { return value; }
  bool GetFlag() override { return false; }

 private:
  ~ForeignDocument() override { released_ = true; }
  bool& released_;
};

TEST_F(PartitionManagerTest, AFailedAddReleasesTheDocumentAndReportsItsEnd) {
  ChangeRecorder changes;
  Ref<PartitionManager> partition = OpenPartition(dir);
  partition->AddChangeListener(&changes);
  bool released = false;
  EXPECT_THROW(partition->AddDocument(new ForeignDocument(released)), ServerRuntimeError);
  EXPECT_TRUE(released);
  EXPECT_EQ(changes.Adds(), 1);
  EXPECT_EQ(partition->GetStatus(), 0u);
  // A null document does nothing at all.
  partition->AddDocument(nullptr);
  EXPECT_EQ(changes.Adds(), 1);
  // The partition goes on.
  AddTestDocuments(*partition, 0, 1);
  EXPECT_EQ(changes.Adds(), 2);
}

// Places complete in any order (a document written, one that failed, one
// given up); the documents join the list in the order of their places, and
// each place's end is reported once every place before it has ended.
TEST_F(PartitionManagerTest, DocumentsJoinTheListInTheOrderOfTheirPlaces) {
  ChangeRecorder changes;
  Ref<PartitionManager> partition = OpenPartition(dir);
  partition->AddChangeListener(&changes);
  std::vector<uint64_t> places;
  for (int i = 0; i < 5; ++i) places.push_back(partition->ReserveAddPlace());

  partition->AddDocument(NewTestDocument(4), places[4]);
  partition->AddDocument(NewTestDocument(2), places[2]);
  bool released = false;
  EXPECT_THROW(partition->AddDocument(new ForeignDocument(released), places[1]), ServerRuntimeError);
  EXPECT_TRUE(released);
  partition->GiveUpAddPlace(places[3]);
  EXPECT_EQ(changes.Adds(), 0);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 0);

  partition->AddDocument(NewTestDocument(0), places[0]);
  EXPECT_EQ(changes.Adds(), 5);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 3);
  EXPECT_EQ(partition->GetStatus(), 0u);
  partition->Flush();
  const Ref<IIndex> index = partition->GetIndex();
  EXPECT_EQ(DocumentNumberOf(index, 0), 0);
  EXPECT_EQ(DocumentNumberOf(index, 2), 1);
  EXPECT_EQ(DocumentNumberOf(index, 4), 2);
  EXPECT_EQ(index->GetMaxDocument(), 3);

  // The partition goes on with the next place.
  AddTestDocuments(*partition, 5, 1);
  EXPECT_EQ(changes.Adds(), 6);
}

}  // namespace
}  // namespace Toveld
