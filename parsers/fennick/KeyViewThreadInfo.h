// KeyViewThreadInfo: one file queued for the KeyView pool: its path, the
// document a worker made of it and the event that tells the parsing thread
// the job is complete.
//
// A job is complete once a worker has run it or the pool has dropped it
// (then without a document); Wait returns only then. The path is the job's
// own copy, so the job never depends on the requester's memory.
//
// Thread-safety: counted with interlocked operations; one worker runs or
// drops the job, one parsing thread waits for it.
#pragma once

#include <string>

#include "index/DocumentInterfaces.h"
#include "platform/sync/Event.h"
#include "runtime/Ref.h"

namespace Toveld {

class KeyViewContext;

class KeyViewThreadInfo : public Referable<AtomicCounter> {
 public:
  // `path`: 8-bit, as the kit reads it.
  explicit KeyViewThreadInfo(std::string path) : path_(std::move(path)) {}
  ~KeyViewThreadInfo() override;

  // Filters the file with `context`; whatever that throws leaves no
  // document. Completes the job.
  void Run(KeyViewContext& context) noexcept;
  // Completes the job without a document.
  void Drop() noexcept { done_.Set(); }
  // Waits until the job is complete and hands over its document (null for
  // none).
  IDocument* Wait();

 private:
  const std::string path_;
  IDocument* result_ = nullptr;  // written before done_ is set
  Event done_{EventReset::Manual};
};

}  // namespace Toveld
