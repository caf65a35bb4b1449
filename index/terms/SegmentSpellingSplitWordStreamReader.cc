/*
 * Follows a word through the automaton unit by unit, keeping the list and position reached, so
 * that each call resumes just after the last cut.
 */
#include "index/terms/SegmentSpellingSplitWordStreamReader.h"

#include <utility>

namespace Toveld {

SegmentSpellingSplitWordStreamReader::SegmentSpellingSplitWordStreamReader(Ref<const TermAutomaton> automaton,
                                                                           const WString& word)
    : automaton_(std::move(automaton)), word_(word), state_(automaton_->StartList()) {
  Next();
}

void SegmentSpellingSplitWordStreamReader::Next() {
  while (position_ < word_.size()) {
    const uint32_t node = automaton_->FindTransition(state_, word_[position_]);
    if (node == TermAutomaton::kNoNode) break;
    const TermAutomatonNode& n = automaton_->Node(node);
    state_ = n.child;
    ++position_;
    // For "blackbird" position_ is 5 after the "k", so "bird" is looked up.
    if ((n.flags & TermAutomaton::kWordEnd) && automaton_->Contains(WStringView(word_).substr(position_))) {
      prefix_.assign(word_, 0, position_);
      return;
    }
  }
  end = true;
}

}  // namespace Toveld
