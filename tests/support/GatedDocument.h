// GatedDocument: a test document that waits at a gate while it writes
// itself into the index, so that a test can hold an add job in the middle
// of its work and see what waits for it.
//
//   auto gate = std::make_shared<DocumentGate>();
//   manager.AddDocument(new GatedDocument(NewTestDocument(0), gate));
//   gate->WaitEntered(1);   // the add job is writing the document
//   ...                     // check what waits meanwhile
//   gate->Open();           // the job goes on
//
// The document forwards everything to the document it wraps (which it
// owns). Thread-safety: the gate may be used from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "index/DocumentInterfaces.h"
#include "index/InternalDocumentBase.h"

namespace Toveld::Testing {

class DocumentGate {
 public:
  // Lets every document through, now and later.
  void Open();
  // Waits (at most 10 s) until `count` documents have reached the gate;
  // false on time-out.
  bool WaitEntered(int count);
  // Called by a document: counts it and waits until the gate is open.
  void Pass();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool open_ = false;
};

class GatedDocument final : public IDocumentBase, public InternalDocumentBase {
 public:
  // Takes over `inner` (a document that writes itself, such as Document).
  GatedDocument(IDocumentBase* inner, std::shared_ptr<DocumentGate> gate);

  void Release() override { delete this; }
  int32_t GetLanguage() override { return inner_->GetLanguage(); }
  int32_t SetLanguage(int32_t language) override { return inner_->SetLanguage(language); }
  void AddTimeAttribute(const WChar* name, int32_t time) override { inner_->AddTimeAttribute(name, time); }
  void AddIntegerAttribute(const WChar* name, int32_t value) override { inner_->AddIntegerAttribute(name, value); }
  void AddStringAttribute(const WChar* name, const WChar* value) override { inner_->AddStringAttribute(name, value); }
  bool GetAttribute(const WChar* name, const WChar** value) override { return inner_->GetAttribute(name, value); }
  int32_t GetTextLength() override { return inner_->GetTextLength(); }
  uint64_t GetFingerprint() override { return inner_->GetFingerprint(); }
  bool SetFlag(bool value) override { return inner_->SetFlag(value); }
  bool GetFlag() override { return inner_->GetFlag(); }

  // Passes the gate, then has the wrapped document write itself.
  void IndexDocument(Ref<Directory> directory, const WString& name, const IndexSettings* settings) override;
  const AttributePair* AttributesBegin() const override { return internal_->AttributesBegin(); }
  const AttributePair* AttributesEnd() const override { return internal_->AttributesEnd(); }

 private:
  ~GatedDocument() override;

  IDocumentBase* inner_;
  InternalDocumentBase* internal_;
  std::shared_ptr<DocumentGate> gate_;
};

}  // namespace Toveld::Testing
