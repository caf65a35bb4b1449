// Searches from many threads at once over more collections than the
// process keeps descriptors for, while collections are closed: the
// descriptors are given back and taken again under the searches' feet, and
// every search finds what its collection holds.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/DescriptorCache.h"
#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"

namespace Toveld::Testing {
namespace {

// The bound belongs to the process-wide cache instance and would outlast the test. Resetting it in
// the destructor also covers a test body that a failed ASSERT leaves early.
class CollectionOpenFilesStress : public CollectionFixture {
 protected:
  ~CollectionOpenFilesStress() override { DescriptorCache::Instance().SetBoundForTesting(0); }
};

TEST_F(CollectionOpenFilesStress, SearchesOfMoreCollectionsThanTheBoundFindEveryDocument) {
  constexpr int kCollections = 12;
  constexpr int kSearchers = 6;
  constexpr int kSearches = 150;
  constexpr size_t kBound = 16;
  std::vector<Ref<CollectionImpl>> collections;
  for (int c = 0; c < kCollections; ++c) {
    const WString name = UTF8ToWide("S" + std::to_string(c));
    collections.push_back(Open(name, c + 1));
    for (int i = 0; i < 4; ++i) {
      const WString number = UTF8ToWide(std::to_string(i));
      ASSERT_EQ(Add(*collections.back(), MakeDocument(u"shared " + name + u" " + number, u"doc:" + name + number)), 0);
      // Flushes after the second and fourth document, so each collection is written in two batches
      // of two.
      if (i % 2 == 1) collections.back()->Flush(false);
    }
  }
  DescriptorCache::Instance().SetBoundForTesting(kBound);

  std::atomic<int> wrong{0};
  std::atomic<int> searchersLeft{kSearchers};
  std::vector<std::thread> threads;
  for (int t = 0; t < kSearchers; ++t) {
    // `t` is copied because the loop changes it while the thread runs; the rest is shared by
    // reference and outlives the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSearches; ++i) {
        // 7 and 12 share no factor, so any 12 searches in a row visit every collection: thread 1
        // goes 5, 0, 7, 2 and so on. The six threads start at different collections.
        CollectionImpl& collection = *collections[static_cast<size_t>((t * 5 + i * 7) % kCollections)];
        QueryRequest request;
        request.query = u"shared";
        SearchResultSet results;
        try {
          if (!collection.Search(request, 1, 10, results) || results.results.size() != 4) ++wrong;
        } catch (...) {
          // An exception leaving the thread function would end the process; counted here, it also
          // lets the thread reach the decrement that stops the closing thread.
          ++wrong;
        }
      }
      --searchersLeft;
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; searchersLeft > 0; ++i) {
      collections[static_cast<size_t>(i % kCollections)]->CloseCollection();
      std::this_thread::yield();
    }
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // Checked before the collections are closed, while the cache still holds what the searches left.
  EXPECT_LE(DescriptorCache::Instance().Kept(), kBound);
  for (const Ref<CollectionImpl>& collection : collections) collection->CloseCollection();
}

}  // namespace
}  // namespace Toveld::Testing
