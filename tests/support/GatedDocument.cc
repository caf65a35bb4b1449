/*
 * Holds the thread that indexes a document until a test opens the gate, then has the wrapped
 * document write itself. Arrivals and the opening share one mutex and condition variable, so each
 * wait tests its own predicate.
 */
#include "tests/support/GatedDocument.h"

#include <chrono>
#include <utility>

namespace Toveld::Testing {

void DocumentGate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

bool DocumentGate::WaitEntered(int count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ >= count; });
}

void DocumentGate::Pass() {
  std::unique_lock lock(mutex_);
  // Counted and announced before waiting, so WaitEntered(1) can return while this thread is still
  // held.
  ++entered_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return open_; });
}

GatedDocument::GatedDocument(IDocumentBase* inner, std::shared_ptr<DocumentGate> gate)
    : inner_(inner), internal_(dynamic_cast<InternalDocumentBase*>(inner)), gate_(std::move(gate)) {}

GatedDocument::~GatedDocument() { inner_->Release(); }

void GatedDocument::IndexDocument(Ref<Directory> directory, const WString& name, const IndexSettings* settings) {
  gate_->Pass();
  internal_->IndexDocument(std::move(directory), name, settings);
}

}  // namespace Toveld::Testing
