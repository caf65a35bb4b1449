// Searches read a partition while adds merge and swap its segment list,
// optimizations rewrite it and readers are released. Each search checks
// that the index it got is one consistent state of the list: documents 0 to
// n - 1 on disk, nothing else.
//
// Under ThreadSanitizer (the suite carries the CTest label "tsan"):
//   cmake -S . -B build-tsan -DTOVELD_TSAN=ON
//   cmake --build build-tsan -j4 --target index_tests
//   ctest --test-dir build-tsan -L tsan -R PartitionManagerStress --output-on-failure
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "index/partition/PartitionManager.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/PartitionFixture.h"
#include "tests/support/TestPartition.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

using namespace Testing;

class PartitionManagerStress : public PartitionFixture {};

TEST_F(PartitionManagerStress, SearchesReadWhileMergesSwapTheList) {
  constexpr int kDocuments = 240;
  constexpr int kReaders = 3;
  Ref<PartitionManager> partition = OpenPartition(MakeRef<RAMDirectory>());
  partition->SetMinMergeDocs(4);
  std::atomic<bool> done{false};
  std::atomic<int> violations{0};
  std::atomic<int> searches{0};

  TestThread writer([&] {
    for (int i = 0; i < kDocuments; ++i) {
      partition->AddDocument(NewTestDocument(i));
      if (i % 60 == 59) partition->Optimize();
    }
    done = true;
  });
  std::vector<std::unique_ptr<TestThread>> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.push_back(std::make_unique<TestThread>([&, r] {
      int round = 0;
      while (!done) {
        ++round;
        if (r == 0 && round % 25 == 0) partition->ReleaseReaders();
        const PartitionManager::SegmentCounts counts = partition->GetSegmentCounts();
        if (counts.onDisk < 0 || counts.inMemory < 0) ++violations;
        Ref<IIndex> index = partition->GetIndex();
        if (!index) {
          std::this_thread::yield();
          continue;
        }
        const int32_t onDisk = index->GetNumberOfDocuments();
        if (index->GetMaxDocument() != onDisk) ++violations;
        if (index->GetIndexReader()->GetDocFreq(u"common") != onDisk) ++violations;
        // The documents on disk are the first ones added.
        if (CountIndexed(index, onDisk - 1, 1) != 1) ++violations;
        if (CountIndexed(index, onDisk, 1) != 0) ++violations;
        ++searches;
      }
    }));
  }
  ASSERT_TRUE(writer.WaitDone());
  for (auto& reader : readers) ASSERT_TRUE(reader->WaitDone());
  EXPECT_EQ(violations, 0);
  EXPECT_GT(searches, 0);
  partition->Flush();
  EXPECT_EQ(CountIndexed(partition->GetIndex(), 0, kDocuments), kDocuments);
}

// Documents written on several threads at once, their places completed out
// of order while merges run (by whichever thread is appending), join the
// list in the order of their places.
TEST_F(PartitionManagerStress, PlacesCompletedOnManyThreadsJoinTheListInOrder) {
  constexpr int kDocuments = 160;
  constexpr int kWriters = 4;
  Ref<PartitionManager> partition = OpenPartition(MakeRef<RAMDirectory>());
  partition->SetMinMergeDocs(6);
  ChangeRecorder changes;
  partition->AddChangeListener(&changes);
  std::vector<uint64_t> places;
  for (int i = 0; i < kDocuments; ++i) places.push_back(partition->ReserveAddPlace());

  std::vector<std::unique_ptr<TestThread>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<TestThread>([&, w] {
      // Writer w takes every kWriters-th place.
      for (int i = w; i < kDocuments; i += kWriters) partition->AddDocument(NewTestDocument(i), places[i]);
    }));
  }
  for (auto& writer : writers) ASSERT_TRUE(writer->WaitDone());
  EXPECT_EQ(changes.Adds(), kDocuments);
  EXPECT_GT(changes.Merges(), 0);
  partition->Flush();
  const Ref<IIndex> index = partition->GetIndex();
  int misplaced = 0;
  for (int i = 0; i < kDocuments; ++i) {
    if (DocumentNumberOf(index, i) != i) ++misplaced;
  }
  EXPECT_EQ(misplaced, 0);
}

}  // namespace
}  // namespace Toveld
