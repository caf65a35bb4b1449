// WordAutomata: word automata built from word lists, for the tests of the
// enumerators that walk them.
#pragma once

#include <vector>

#include "index/terms/TermAutomaton.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld::Testing {

// The automaton of `words` (any order; sorted and made distinct first).
Ref<const TermAutomaton> AutomatonOf(std::vector<WString> words);

}  // namespace Toveld::Testing
