// Adds from two threads reach three partitions, whose jobs write their
// documents in parallel and append them in the order each partition was
// handed them, while waited flushes and searches run. Every document is
// indexed once, and each thread's documents keep their order within every
// partition; copies of one content added from two threads at once are
// taken once, and so is one URL.
//
// Under ThreadSanitizer (the suite carries the CTest label "tsan"):
//   ctest --test-dir build-tsan -L tsan -R IndexManagerAddStress --output-on-failure
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "index/partition/IndexManager.h"
#include "runtime/Format.h"
#include "tests/support/IndexManagerFixture.h"
#include "tests/support/TestPartition.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

using namespace Testing;

class IndexManagerAddStress : public IndexManagerFixture {};

TEST_F(IndexManagerAddStress, ParallelAddsKeepEachProducersOrderInEveryPartition) {
  constexpr int kProducers = 2;
  constexpr int kPerProducer = 120;
  OpenManager(3);
  std::atomic<bool> done{false};
  std::atomic<int> refused{0};

  std::vector<std::unique_ptr<TestThread>> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.push_back(std::make_unique<TestThread>([&, p] {
      for (int k = 0; k < kPerProducer; ++k) {
        if (manager->AddDocument(NewTestDocument(p * kPerProducer + k)) != IndexManager::kAddAccepted) ++refused;
      }
    }));
  }
  TestThread flusher([&] {
    while (!done) {
      manager->Flush(false);
      CountHolding(u"common");
      std::this_thread::yield();
    }
  });
  for (auto& producer : producers) ASSERT_TRUE(producer->WaitDone());
  done = true;
  ASSERT_TRUE(flusher.WaitDone());
  EXPECT_EQ(refused, 0);

  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), kProducers * kPerProducer);
  // The combined index numbers the partitions' documents one partition
  // after the other, in key order.
  std::vector<int> bases{0};
  for (const int32_t count : Counts()) bases.push_back(bases.back() + count);
  const Ref<IIndex> index = manager->GetIndexReader();
  int outOfOrder = 0;
  for (int p = 0; p < kProducers; ++p) {
    std::vector<int> last(bases.size() - 1, -1);
    for (int k = 0; k < kPerProducer; ++k) {
      const int number = DocumentNumberOf(index, p * kPerProducer + k);
      ASSERT_GE(number, 0);
      size_t partition = 0;
      while (number >= bases[partition + 1]) ++partition;
      if (number <= last[partition]) ++outOfOrder;
      last[partition] = number;
    }
  }
  EXPECT_EQ(outOfOrder, 0);
}

// Two threads add the same contents at the same time under URLs of their
// own, over four partitions, with a waited flush now and then: each content
// is taken exactly once, the other copy refused as a duplicate.
TEST_F(IndexManagerAddStress, CopiesAddedFromTwoThreadsAtOnceAreTakenOnce) {
  constexpr int kContents = 150;
  OpenManager(4);
  std::atomic<int> accepted{0};
  std::atomic<int> duplicates{0};
  std::vector<std::unique_ptr<TestThread>> producers;
  for (const char16_t* site : {u"a", u"b"}) {
    producers.push_back(std::make_unique<TestThread>([&, site] {
      for (int i = 0; i < kContents; ++i) {
        IDocumentBase* document = NewDocument(FormatWide(u"common copy%d", i), FormatWide(u"http://%ls/%d", site, i));
        const int32_t answer = manager->AddDocument(document);
        if (answer == IndexManager::kAddAccepted) {
          ++accepted;
        } else {
          if (answer == IndexManager::kAddDuplicate) ++duplicates;
          document->Release();
        }
        if (i % 50 == 49) manager->Flush(false);
      }
    }));
  }
  for (auto& producer : producers) ASSERT_TRUE(producer->WaitDone());
  manager->Flush(false);
  EXPECT_EQ(accepted, kContents);
  EXPECT_EQ(duplicates, kContents);
  EXPECT_EQ(CountHolding(u"common"), kContents);
  for (int i = 0; i < kContents; ++i) EXPECT_EQ(CountHolding(FormatWide(u"copy%d", i)), 1) << i;
}

// Two threads add the same URLs at the same time, each with texts of its
// own, over four partitions, with a waited flush now and then: each URL
// ends as one document, whichever thread's text it holds.
TEST_F(IndexManagerAddStress, OneUrlAddedFromTwoThreadsAtOnceIsOneDocument) {
  constexpr int kUrls = 150;
  OpenManager(4);
  std::vector<std::unique_ptr<TestThread>> producers;
  for (const char16_t* thread : {u"a", u"b"}) {
    producers.push_back(std::make_unique<TestThread>([&, thread] {
      for (int i = 0; i < kUrls; ++i) {
        IDocumentBase* document =
            NewDocument(FormatWide(u"common from%ls copy%d", thread, i), FormatWide(u"http://same/%d", i));
        if (manager->AddDocument(document) != IndexManager::kAddAccepted) document->Release();
        if (i % 50 == 49) manager->Flush(false);
      }
    }));
  }
  for (auto& producer : producers) ASSERT_TRUE(producer->WaitDone());
  manager->Flush(false);
  EXPECT_EQ(CountHolding(u"common"), kUrls);
  for (int i = 0; i < kUrls; ++i) EXPECT_EQ(CountHolding(FormatWide(u"copy%d", i)), 1) << i;
  EXPECT_EQ(manager->GetIndexReader()->GetNumberOfDocuments(), kUrls);
}

}  // namespace
}  // namespace Toveld
