// The index interfaces can be implemented as declared: an index that is its
// own only partition, shared through interlocked references.
#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

#include "index/IIndex.h"

namespace Toveld {
namespace {

// Compile-time assertions pin which interfaces stay abstract and which derive from which, so a
// changed hierarchy stops the build. SingleIndex then implements the partitioned index with fixed
// answers and hands itself out as its partition. The test shares one such object between threads
// through counted references, and the last release must destroy it.
static_assert(std::is_abstract_v<IndexReader>);
static_assert(std::is_abstract_v<IDocDataReader>);
static_assert(std::is_abstract_v<IDimData>);
static_assert(std::is_base_of_v<IIndex, IPartitionsIndex>);
// The search side takes these faces of an index and of its readers.
static_assert(std::is_base_of_v<IDocumentStates, IIndex>);
static_assert(std::is_base_of_v<IPostingsSource, IndexReader>);
static_assert(std::is_base_of_v<ISortValueReader, IDocDataReader>);

class SingleIndex : public IPartitionsIndex {
 public:
  explicit SingleIndex(bool* destroyed) : destroyed_(destroyed) {}
  // The flag lives outside the object so that it can still be read after the deletion; it must
  // therefore outlive the index.
  ~SingleIndex() override { *destroyed_ = true; }

  Ref<IndexReader> GetIndexReader() override { return nullptr; }
  Ref<IDocDataReader> GetDocDataReader() override { return nullptr; }
  Ref<IDimData> GetDimData() override { return nullptr; }
  int32_t CheckDocument(IDocumentBase&) override { return 0; }
  int32_t GetNumberOfDocuments() override { return 3; }
  int GetMaxDocument() override { return 3; }
  int GetDocumentState(int) override { return kDocumentLive; }
  bool DeleteDocument(int32_t) override { return false; }
  void WriteDeletions() override {}
  void ReleaseReaders() override {}
  void MarkForDeletion() override {}
  void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
  bool IsReadOnly() override { return readOnly_; }
  int32_t GetAverageDocumentLength() override { return kAverageDocumentLength; }
  int32_t GetPartitionCount() override { return 1; }
  // Adds a reference to this same object and ignores the partition number, which is why the test
  // can pass 0 to 999 although the count is 1.
  Ref<IIndex> GetPartition(int32_t) override { return Ref<IIndex>(this); }

 private:
  bool* destroyed_;
  bool readOnly_ = false;
};

TEST(IndexInterfacesTest, PartitionsAreSharedAcrossThreads) {
  bool destroyed = false;
  {
    Ref<IPartitionsIndex> index = MakeRef<SingleIndex>(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // Capturing by value gives each thread its own counted reference.
      threads.emplace_back([index] {
        for (int i = 0; i < 1000; ++i) {
          Ref<IIndex> part = index->GetPartition(i);
          EXPECT_EQ(part->GetAverageDocumentLength(), 10);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // The joins must come first: a running thread still holds references, and the count would
    // exceed 1.
    EXPECT_EQ(index->ReferenceCount(), 1);
  }
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace Toveld
