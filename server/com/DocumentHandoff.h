// DocumentHandoff: how a client's document object gives its core document
// to a collection. The collection's index owns a document it accepts and
// frees it once written, so after an acceptance the object must never
// touch that core document again: it goes on with a fresh empty one. A
// refused document stays with the object.
//
//   handoff->HandOff([&](IDocumentBase* core) { return collection->AddDocument(core); });
#pragma once

#include <cstdint>
#include <functional>

#include "index/DocumentInterfaces.h"
#include "platform/Unknown.h"

namespace Toveld {

class DocumentHandoff {
 public:
  // The answer of `add` for the core document (0: accepted, and `add` owns
  // the document from then on; any other: refused). What `add` throws
  // passes on, the document staying with the object.
  using AddFunction = std::function<int32_t(IDocumentBase* core)>;
  virtual int32_t HandOff(const AddFunction& add) = 0;

 protected:
  ~DocumentHandoff() = default;
};

// The handoff of a client's document object; null for any other object.
inline DocumentHandoff* HandoffOf(IUnknown* document) { return dynamic_cast<DocumentHandoff*>(document); }

}  // namespace Toveld
