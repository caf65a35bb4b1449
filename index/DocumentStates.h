// IDocumentStates: the document-number space of an index and the state of
// each number, as the search's document filter and its leaf streams (the
// match-all and attribute comparison streams) read them.
//
// The index interface derives from it, so a `Ref` to an index converts to a
// `Ref<IDocumentStates>` wherever these consumers take one. Indexes are shared
// between threads (interlocked count); both operations only read.
#pragma once

#include <cstdint>

#include "runtime/Ref.h"

namespace Toveld {

// Document states: a live document (and any number outside the index), and a
// deleted one, which keeps its number until a merge.
inline constexpr int kDocumentLive = 1;
inline constexpr int kDocumentDeleted = 4;

class IDocumentStates : public Referable<AtomicCounter> {
 public:
  // The document-number bound: documents 0 to GetMaxDocument() - 1 exist,
  // deleted ones included.
  virtual int GetMaxDocument() = 0;
  // kDocumentLive or kDocumentDeleted; kDocumentLive for a number outside
  // [0, GetMaxDocument()).
  virtual int GetDocumentState(int document) = 0;
  // The object holding the states of numbers [base, base + count) alone,
  // its number d being number base + d here; null when no single object
  // holds exactly that range. By default the whole range is this object.
  virtual Ref<IDocumentStates> PartStates(int32_t base, int32_t count) {
    return base == 0 && count == GetMaxDocument() ? Ref<IDocumentStates>(this) : nullptr;
  }
};

}  // namespace Toveld
