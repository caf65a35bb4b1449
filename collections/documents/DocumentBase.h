// DocumentBase: what both document kinds share: the language, the
// attribute pairs and the producer's flag, behind the `IDocumentBase`
// operations and the engine's `InternalDocumentBase` reads.
//
// `I` is the document's interface (`IDocument` or `IDocument2`). The object
// is destroyed through `Release` of that face only.
//
// Thread-safety: none; one thread at a time (see DocumentInterfaces.h).
#pragma once

#include <cstdint>

#include "collections/documents/DocumentAttributes.h"
#include "index/DocumentInterfaces.h"
#include "index/InternalDocumentBase.h"
#include "runtime/Format.h"
#include "runtime/Ref.h"

namespace Toveld {

template <typename I>
class DocumentBase : public InterfaceImpl<I>, public InternalDocumentBase {
 public:
  DocumentBase(const DocumentBase&) = delete;
  DocumentBase& operator=(const DocumentBase&) = delete;

  int32_t GetLanguage() override { return language_; }
  int32_t SetLanguage(int32_t language) override { return language_ = language; }
  void AddTimeAttribute(const WChar* name, int32_t time) override { AddIntegerAttribute(name, time); }
  void AddIntegerAttribute(const WChar* name, int32_t value) override {
    attributes_.Add(name, FormatWide(u"%d", value));
  }
  void AddStringAttribute(const WChar* name, const WChar* value) override { attributes_.Add(name, value); }
  bool GetAttribute(const WChar* name, const WChar** value) override { return attributes_.Find(name, value); }
  bool SetFlag(bool value) override { return flag_ = value; }
  bool GetFlag() override { return flag_; }

  const AttributePair* AttributesBegin() const override { return attributes_.begin(); }
  const AttributePair* AttributesEnd() const override { return attributes_.end(); }

 protected:
  DocumentBase() = default;
  ~DocumentBase() override = default;

  const DocumentAttributes& attributes() const { return attributes_; }

 private:
  int32_t language_ = 0;
  DocumentAttributes attributes_;
  bool flag_ = false;
};

}  // namespace Toveld
