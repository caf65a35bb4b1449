// Searches from another thread while the partitions are rebalanced, added
// and deleted: every search counts every document once, whatever point of
// the replacement of the lists it meets.
//
// Under ThreadSanitizer (the suite carries the CTest label "tsan"):
//   ctest --test-dir build-tsan -L tsan -R IndexRebalanceStress --output-on-failure
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "index/partition/IndexManager.h"
#include "tests/support/IndexManagerFixture.h"
#include "tests/support/TestPartition.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

using namespace Testing;

class IndexRebalanceStress : public IndexManagerFixture {};

TEST_F(IndexRebalanceStress, SearchesDuringRebalancesCountEveryDocumentOnce) {
  constexpr int kDocuments = 90;
  OpenManager(1);
  for (int i = 0; i < kDocuments; ++i) ASSERT_EQ(manager->AddDocument(NewTestDocument(i)), IndexManager::kAddAccepted);
  manager->Flush(false);
  ASSERT_EQ(CountHolding(u"common"), kDocuments);

  std::atomic<bool> done{false};
  std::atomic<int> searches{0};
  std::atomic<int> wrong{0};
  TestThread searcher([&] {
    while (!done) {
      const Ref<IIndex> index = manager->GetIndexReader();
      if (!index || index->GetNumberOfDocuments() != kDocuments) ++wrong;
      if (CountHolding(u"common") != kDocuments) ++wrong;
      ++searches;
      std::this_thread::yield();
    }
  });
  // Two partitions join, the documents spread, one partition leaves again.
  manager->AddPartition(PartitionPath(1));
  manager->ReBalance();
  manager->AddPartition(PartitionPath(2));
  for (int round = 0; round < 3; ++round) manager->ReBalance();
  manager->DeletePartitions({2});
  manager->ReBalance();
  done = true;
  ASSERT_TRUE(searcher.WaitDone());
  EXPECT_GT(searches, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{46, 44}));
}

}  // namespace
}  // namespace Toveld
