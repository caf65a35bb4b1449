// InternalDocumentBase: the engine-facing side of a document, through which
// the index reads its attributes and asks it to write itself as a
// one-document segment.
//
// Every document class implements both this and its `IDocumentBase` face.
// This side is never used to destroy a document (it has no Release and its
// destructor is not public); the document's owner releases it through its
// `IDocumentBase` face.
//
// Thread-safety: none; used by the index job that owns the document.
#pragma once

#include <cstdint>

#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

struct IndexSettings;

// One attribute of a document: the name lower-cased (LowerCaseUnit), the value
// as it was given.
struct AttributePair {
  WString name;
  WString value;
};

class InternalDocumentBase {
 public:
  // Writes the document as a complete one-document segment named `name`
  // into `directory`, following the collection's `settings`. The errors of
  // the directory and of the segment writer (ServerRuntimeError) pass to
  // the caller; the files written so far then stay in the directory.
  virtual void IndexDocument(Ref<Directory> directory, const WString& name, const IndexSettings* settings) = 0;
  // The attribute pairs in the order they were added: [begin, end).
  virtual const AttributePair* AttributesBegin() const = 0;
  virtual const AttributePair* AttributesEnd() const = 0;
  // The content fingerprint, the same value as IDocumentBase::GetFingerprint.
  virtual uint64_t GetFingerprint() = 0;

 protected:
  ~InternalDocumentBase() = default;
};

}  // namespace Toveld
