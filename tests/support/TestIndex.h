// TestIndex: a small stand-in IIndex over a given index reader, with a
// document-number bound and a set of deleted documents, for tests of what
// reads indexes as parts (SegmentsReader). Operations that a part of a
// reader does not need answer empty (no stored data, no dimension data).
#pragma once

#include <cstdint>
#include <set>

#include "index/IIndex.h"
#include "index/IndexReader.h"
#include "runtime/Ref.h"

namespace Toveld::Testing {

class TestIndex final : public IIndex {
 public:
  TestIndex(Ref<IndexReader> reader, int32_t maxDocument, std::set<int32_t> deleted = {})
      : reader_(std::move(reader)), maxDocument_(maxDocument), deleted_(std::move(deleted)) {}

  Ref<IndexReader> GetIndexReader() override { return reader_; }
  Ref<IDocDataReader> GetDocDataReader() override { return nullptr; }
  Ref<IDimData> GetDimData() override { return nullptr; }
  int32_t CheckDocument(IDocumentBase&) override { return 0; }
  int32_t GetNumberOfDocuments() override { return maxDocument_ - static_cast<int32_t>(deleted_.size()); }
  int32_t GetMaxDocument() override { return maxDocument_; }
  int32_t GetDocumentState(int32_t document) override {
    return deleted_.count(document) != 0 ? kDocumentDeleted : kDocumentLive;
  }
  bool DeleteDocument(int32_t document) override {
    if (document < 0 || document >= maxDocument_) return false;
    return deleted_.insert(document).second;
  }
  void WriteDeletions() override {}
  void ReleaseReaders() override { reader_ = nullptr; }
  void MarkForDeletion() override {}
  void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
  bool IsReadOnly() override { return readOnly_; }
  int32_t GetAverageDocumentLength() override { return kAverageDocumentLength; }

 private:
  Ref<IndexReader> reader_;
  int32_t maxDocument_;
  std::set<int32_t> deleted_;
  bool readOnly_ = false;
};

}  // namespace Toveld::Testing
