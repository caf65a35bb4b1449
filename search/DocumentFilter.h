// DocumentFilter: the document filter over an index's document states. It
// accepts a document whose state has a bit in common with the mask: masks 1
// and 3 accept the live documents, mask 2 accepts none.
//
// Made by whoever opens a group of postings streams (one per partition and
// search, one per removal); it holds its own reference to the index for its
// lifetime and lives as long as the last stream that holds it. Used by one
// thread at a time; Accept only reads the index's states.
#pragma once

#include <cstdint>

#include "index/DocumentStates.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class DocumentFilter final : public ISearchDocumentFilter {
 public:
  // REQUIRES: index not null.
  DocumentFilter(Ref<IDocumentStates> index, uint32_t mask)
      : index_(std::move(index)), mask_(mask) {}

  bool Accept(int document) override {
    return (static_cast<uint32_t>(index_->GetDocumentState(document)) & mask_) != 0;
  }

 private:
  Ref<IDocumentStates> index_;
  uint32_t mask_;
};

}  // namespace Toveld
