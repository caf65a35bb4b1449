/*
 * Builds the automaton under a lock on first use and afterwards hands it out through an atomic
 * pointer.
 */
#include "index/terms/LazyTermAutomaton.h"

#include "index/terms/TermAutomatonBuilder.h"

namespace Toveld {

Ref<const TermAutomaton> LazyTermAutomaton::Get(const WordSource& openWords, size_t expectedWords) {
  if (const TermAutomaton* built = built_.load(std::memory_order_acquire)) return Ref<const TermAutomaton>(built);
  std::lock_guard<std::mutex> lock(mutex_);
  // Asked again under the lock, because another caller may have finished the build during the
  // wait.
  if (!automaton_) {
    Ref<WordStreamReader> words = openWords();
    automaton_ = BuildTermAutomaton(*words, expectedWords);
    built_.store(automaton_.get(), std::memory_order_release);
  }
  return automaton_;
}

bool LazyTermAutomaton::IsBuilt() const { return built_.load(std::memory_order_acquire) != nullptr; }

}  // namespace Toveld
