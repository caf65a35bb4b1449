// KeyViewThread: one worker of the KeyView pool, with the KeyView context it
// makes when it starts and releases when it ends; and KeyViewPool, the
// pool of such workers that filters queued files.
//
// A job the pool drops without running it (the pool stopping) completes
// without a document, so that its requester wakes.
//
// Thread-safety: a worker's state is used only on the worker's thread.
#pragma once

#include "parsers/fennick/KeyViewContext.h"
#include "parsers/fennick/KeyViewThreadInfo.h"
#include "runtime/Ref.h"
#include "runtime/ThreadPool.h"

namespace Toveld {

class KeyViewThread {
 public:
  // Makes the worker's context over the loaded kit (KeyViewLibrary).
  KeyViewThread() noexcept;

  void RunJob(Ref<KeyViewThreadInfo>& job) { job->Run(context_); }
  static void DropJob(Ref<KeyViewThreadInfo>& job) noexcept { job->Drop(); }

 private:
  KeyViewContext context_;
};

using KeyViewPool = ThreadPool<KeyViewThread, Ref<KeyViewThreadInfo>>;

}  // namespace Toveld
