// DocumentFilter: the document filter over an index's document states. It
// accepts a document whose state has a bit in common with the mask: masks 1
// and 3 (kDocumentLive) accept the live documents, mask 2 accepts none.
//
// Made by whoever opens a group of postings streams (one per partition and
// search, one per removal); it holds its own reference to the index for its
// lifetime and lives as long as the last stream that holds it. Used by one
// thread at a time; Accept only reads the index's states.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "index/DocumentStates.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class DocumentFilter final : public ISearchDocumentFilter {
 public:
  // REQUIRES: index not null.
  DocumentFilter(Ref<IDocumentStates> index, uint32_t mask) : index_(std::move(index)), mask_(mask) {}

  bool Accept(int document) override {
    return (static_cast<uint32_t>(index_->GetDocumentState(document)) & mask_) != 0;
  }
  // When one object of the index holds the part's states (a segment of a
  // partition, a partition of a collection), a filter over that object with
  // the same mask, so that a part's postings ask their own segment rather
  // than find it among the index's parts posting by posting. Each part's
  // filter is made once and kept for the filter's lifetime.
  Ref<ISearchDocumentFilter> ForPart(int32_t base, int32_t count) override;

 private:
  struct Part {
    int32_t base;
    int32_t count;
    Ref<ISearchDocumentFilter> filter;
  };

  Ref<IDocumentStates> index_;
  uint32_t mask_;
  std::vector<Part> parts_;
};

}  // namespace Toveld
