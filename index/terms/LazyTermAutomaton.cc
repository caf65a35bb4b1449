#include "index/terms/LazyTermAutomaton.h"

#include "index/terms/TermAutomatonBuilder.h"

namespace Toveld {

Ref<const TermAutomaton> LazyTermAutomaton::Get(const WordSource& openWords, size_t expectedWords) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!automaton_) {
    Ref<WordStreamReader> words = openWords();
    automaton_ = BuildTermAutomaton(*words, expectedWords);
  }
  return automaton_;
}

bool LazyTermAutomaton::IsBuilt() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<bool>(automaton_);
}

}  // namespace Toveld
