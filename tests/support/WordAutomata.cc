/*
 * Puts the words in order without repeats and streams them to the automaton builder: b, a, b
 * arrives as a, b.
 */
#include "tests/support/WordAutomata.h"

#include <algorithm>
#include <utility>

#include "index/terms/TermAutomatonBuilder.h"
#include "tests/support/WordListStream.h"

namespace Toveld::Testing {

Ref<const TermAutomaton> AutomatonOf(std::vector<WString> words) {
  std::sort(words.begin(), words.end());
  // std::unique drops only neighbouring duplicates, so the sort must come first.
  words.erase(std::unique(words.begin(), words.end()), words.end());
  WordListStream stream(std::move(words));
  return BuildTermAutomaton(stream);
}

}  // namespace Toveld::Testing
