// TestPartition: what tests of partitions (and of what owns them) share:
// small numbered documents with a URL, a check of which of them an index
// holds and a listener that records change events. PartitionFixture.h
// adds a test fixture.
//
//   Ref<PartitionManager> p = OpenPartition(dir);
//   AddTestDocuments(*p, 0, 3);                   // documents 0, 1, 2
//   p->Flush();
//   EXPECT_EQ(CountIndexed(p->GetIndex(), 0, 3), 3);
//
// Document i has the URL "http://doc/<i>" and a text of two words, one
// shared by every document ("common") and one of its own ("word<i>").
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "index/IndexSettings.h"
#include "index/partition/PartitionManager.h"

namespace Toveld::Testing {

WString TestDocumentUrl(int i);
WString TestDocumentText(int i);
// A new document i; the caller owns it until it hands it to AddDocument.
IDocumentBase* NewTestDocument(int i);
// Writes document i as a one-document segment `name` of `directory`.
void WriteTestDocumentSegment(Directory& directory, const WString& name, int i, const IndexSettings& settings);
// Adds documents first .. first + count - 1, one after the other.
void AddTestDocuments(PartitionManager& partition, int first, int count);
// How many of documents first .. first + count - 1 the index holds live
// with their content (CheckDocument: unchanged); 0 for an empty index.
int CountIndexed(const Ref<IIndex>& index, int first, int count);
// The number of the first live document of `index` that holds word<i>, the
// own word of document i; -1 when none does.
int DocumentNumberOf(const Ref<IIndex>& index, int i);

// Records the change events a partition sends, and the partition's status
// word at each merge event.
class ChangeRecorder : public PartitionManager::PartitionManagerChangeListener {
 public:
  void OnPartitionChange(const PartitionChangeEvent& event) override;
  // The partition whose status is read at each event (optional).
  void Watch(PartitionManager* partition) { partition_ = partition; }

  int Adds() const { return adds_; }
  int Merges() const { return merges_; }
  std::vector<uint32_t> StatusAtMerges();

 private:
  std::atomic<int> adds_{0};
  std::atomic<int> merges_{0};
  PartitionManager* partition_ = nullptr;
  std::mutex mutex_;
  std::vector<uint32_t> statusAtMerges_;
};

}  // namespace Toveld::Testing
