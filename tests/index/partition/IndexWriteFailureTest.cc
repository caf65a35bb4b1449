// Writes the system refuses (no space left, no descriptor) drop none of the
// documents being written: they wait in memory, the failure is said in the
// general log with its cause, the adds do not write a full disk full again
// for every document, and a later flush writes them all.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "index/partition/IndexManager.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/IndexManagerFixture.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

using namespace Testing;

class IndexWriteFailureTest : public IndexManagerFixture {
 protected:
  // How many times "could not merge its segments" was said so far.
  int MergeFailuresSaid() const {
    const std::string lines = tree.GeneralLogLines();
    int said = 0;
    for (size_t at = lines.find("could not merge its segments: "); at != std::string::npos;
         at = lines.find("could not merge its segments: ", at + 1)) {
      ++said;
      EXPECT_NE(lines.find(": No space left on device;", at), std::string::npos) << lines;
    }
    return said;
  }

  ScopedServerTree tree;
};

// The merge the adds start (the partition's threshold of documents in
// memory) fails on a full disk: the add that ran it says so and the
// documents stay; the next adds do not try again until as many documents
// more wait; a flush once there is room writes every one.
TEST_F(IndexWriteFailureTest, AnAddsMergeThatCannotWriteWaitsForMoreDocumentsAndAFlushWritesAll) {
  Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
  Ref<PartitionManager> partition = OpenPartition(faulty);
  partition->SetMinMergeDocs(10);
  faulty->FailWithSystemError(ENOSPC);
  faulty->FailAt(Fault::Create, 1, u"", true);
  const auto add = [&](int i) {
    WString message;
    const int32_t code = ErrorCodeOf([&] { AddTestDocuments(*partition, i, 1); }, &message);
    if (code != kNoError) {
      EXPECT_TRUE(message.ends_with(u": No space left on device")) << ToUtf8String(message);
    }
    return code;
  };
  for (int i = 0; i < 9; ++i) ASSERT_EQ(add(i), kNoError) << i;
  EXPECT_EQ(add(9), 14);
  const int creates = faulty->Count(Fault::Create);
  EXPECT_EQ(MergeFailuresSaid(), 1);
  for (int i = 10; i < 19; ++i) EXPECT_EQ(add(i), kNoError) << i;
  EXPECT_EQ(faulty->Count(Fault::Create), creates);
  EXPECT_EQ(add(19), 14);
  EXPECT_GT(faulty->Count(Fault::Create), creates);
  EXPECT_EQ(MergeFailuresSaid(), 2);
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 20), 0);

  EXPECT_EQ(ErrorCodeOf([&] { partition->Flush(); }), 14);
  faulty->Heal();
  partition->Flush();
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, 20), 20);
  // The merges of the adds run as before once one has written.
  AddTestDocuments(*partition, 20, 10);
  EXPECT_EQ(partition->GetSegmentCounts().inMemory, 0);
  EXPECT_EQ(CountIndexed(OpenPartition(faulty->Inner())->GetIndex(), 0, 30), 30);
}

// Every flush leaves one more segment on disk, and each segment searched
// keeps files open: a process whose limit of descriptors is far below what
// they would hold flushes, searches and merges them all, and loses nothing.
TEST_F(IndexWriteFailureTest, MoreSegmentsThanTheLimitOfDescriptorsAreFlushedSearchedAndMerged) {
  PartitionPaths(1);
  const int result = WithDescriptorLimit(40, [&] {
    IndexManager index(&settings, pool);
    index.OpenPartitions({PartitionPath(0)});
    int failures = 0;
    for (int flush = 0; flush < 30; ++flush) {
      for (int i = 0; i < 10; ++i) {
        const WString number = UTF8ToWide(std::to_string(flush * 10 + i));
        if (index.AddDocument(NewDocument(u"common word" + number, u"http://doc/" + number)) != 0) return 1;
      }
      try {
        index.Flush(false);
      } catch (const ServerRuntimeError&) {
        ++failures;
      }
      Ref<IIndex> searched = index.GetIndexReader();
      if (!searched || searched->GetNumberOfDocuments() != (flush + 1) * 10) return 2;
    }
    if (failures != 0) return 3;
    index.Optimize(false);
    return index.GetIndexReader()->GetNumberOfDocuments() == 300 ? 0 : 4;
  });
  EXPECT_EQ(result, 0);
  OpenManager(1);
  EXPECT_EQ(CountHolding(u"common"), 300);
}

}  // namespace
}  // namespace Toveld
