// LiveDocumentFilter: the postings filter that lets through the live
// documents of one index (state kDocumentLive), as the partition's removals
// and purges walk them.
//
// Holds its own reference to the index's states for its lifetime. Used by
// one thread at a time; Accept only reads the states.
#pragma once

#include <utility>

#include "index/DocumentStates.h"
#include "index/PostingsStreams.h"
#include "runtime/Ref.h"

namespace Toveld {

class LiveDocumentFilter final : public ISearchDocumentFilter {
 public:
  // REQUIRES: states not null.
  explicit LiveDocumentFilter(Ref<IDocumentStates> states) : states_(std::move(states)) {}

  bool Accept(int document) override { return states_->GetDocumentState(document) == kDocumentLive; }

 private:
  Ref<IDocumentStates> states_;
};

}  // namespace Toveld
