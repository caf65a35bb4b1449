// LazyTermAutomaton: a dictionary's word automaton, built on first use.
//
// The first caller builds it while holding the lock; callers that come
// meanwhile wait for that build and then share its result, so racing first
// uses build once. A build that fails keeps nothing: its error passes to the
// caller, and the next call tries again. Once built, Get and IsBuilt take
// no lock: the build publishes the automaton through an atomic pointer.
//
// Ownership: the automaton is held by this object from its build until this
// object is destroyed (it is never replaced), and each Get hands out its own
// reference, so an automaton a caller holds outlives this object.
//
// Thread-safety: Get and IsBuilt may be called from any number of threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>

#include "index/PostingsStreams.h"
#include "index/terms/TermAutomaton.h"
#include "runtime/Ref.h"

namespace Toveld {

class LazyTermAutomaton {
 public:
  // Opens the words to build from: every ordinary word, in ascending order.
  using WordSource = std::function<Ref<WordStreamReader>()>;

  LazyTermAutomaton() = default;
  LazyTermAutomaton(const LazyTermAutomaton&) = delete;
  LazyTermAutomaton& operator=(const LazyTermAutomaton&) = delete;

  // The automaton, built from `openWords` when none is built yet
  // (`expectedWords` is a size hint). Errors of `openWords` and of its
  // enumerator pass to the caller.
  Ref<const TermAutomaton> Get(const WordSource& openWords, size_t expectedWords = 0);
  // Whether a build has finished.
  bool IsBuilt() const;

 private:
  // Serialises builds; taken only while nothing is built yet.
  std::mutex mutex_;
  // The owning reference; set once, under the mutex.
  Ref<const TermAutomaton> automaton_;
  // automaton_'s object, stored (release) once automaton_ holds it.
  std::atomic<const TermAutomaton*> built_{nullptr};
};

}  // namespace Toveld
