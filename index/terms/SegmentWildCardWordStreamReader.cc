/*
 * Walks the automaton depth first with the set of pattern positions still possible, stopping at
 * each word on which the pattern can end. The stack's frames hold ranges of one shared vector, so
 * a new set is built at its tail and then either kept by a child frame or cut off again. A set is
 * begun with StartSet, filled with Add and completed by Close before a frame takes it.
 */
#include "index/terms/SegmentWildCardWordStreamReader.h"

#include <algorithm>
#include <utility>

namespace Toveld {

SegmentWildCardWordStreamReader::SegmentWildCardWordStreamReader(Ref<const TermAutomaton> automaton,
                                                                 const WString& pattern)
    : automaton_(std::move(automaton)), states_(CompileWildCardPattern(pattern)) {
  if (states_.empty()) {
    end = true;
    return;
  }
  word_.reserve(pattern.size());
  marks_.assign(states_.size(), 0);
  StartSet();
  Add(0);
  Close(0);
  stack_.push_back(Frame{automaton_->StartList(), 0, 0, positions_.size(), false});
  Next();
}

// Treats the set as a queue: Add may append while the loop runs, so the size is read afresh each
// turn and new positions are followed too.
bool SegmentWildCardWordStreamReader::Close(size_t from) {
  bool accepting = false;
  // Star markers only lead forward, so this ends.
  for (size_t i = from; i < positions_.size(); ++i) {
    for (size_t s = static_cast<size_t>(positions_[i]); s < states_.size(); ++s) {
      const WildCardState& state = states_[s];
      if (state.flags & WildCardState::kStarMarker) {
        if (state.flags & WildCardState::kAccepting) accepting = true;
        if (state.next != kPatternEnds) Add(state.next);
      }
      if (state.flags & WildCardState::kLastAlternative) break;
    }
  }
  return accepting;
}

void SegmentWildCardWordStreamReader::StartSet() {
  // Mark 0 stands for no set, so the counter must skip it.
  if (++generation_ == 0) {
    // The marks wrapped: clear them once.
    std::fill(marks_.begin(), marks_.end(), 0);
    generation_ = 1;
  }
}

void SegmentWildCardWordStreamReader::Add(int32_t position) {
  uint32_t& mark = marks_[static_cast<size_t>(position)];
  if (mark == generation_) return;
  mark = generation_;
  positions_.push_back(position);
}

void SegmentWildCardWordStreamReader::Next() {
  while (!stack_.empty()) {
    Frame& frame = stack_.back();
    if (frame.done) {
      // This frame's set is the tail of positions_ by now, since deeper frames have cut theirs
      // off.
      positions_.resize(frame.begin);
      stack_.pop_back();
      continue;
    }
    const uint32_t index = frame.node;
    const TermAutomatonNode& node = automaton_->Node(index);
    // The frame moves on before its node is used, so a later call, or the return from a child,
    // resumes at the following node.
    if (node.flags & TermAutomaton::kLastOfList) {
      frame.done = true;
    } else {
      ++frame.node;
    }
    // The empty list's node is no transition; and no automaton path is
    // longer than its longest word.
    if (index == TermAutomaton::kEmptyList || frame.depth >= kMaxAutomatonWordUnits) continue;

    // The positions after the node's unit.
    const size_t begin = positions_.size();
    StartSet();
    bool accepting = false;
    for (size_t i = frame.begin; i < frame.end; ++i) {
      for (size_t s = static_cast<size_t>(positions_[i]); s < states_.size(); ++s) {
        const WildCardState& state = states_[s];
        if (state.Takes(node.character)) {
          if (state.flags & WildCardState::kAccepting) accepting = true;
          if (state.next != kPatternEnds) Add(state.next);
        }
        if (state.flags & WildCardState::kLastAlternative) break;
      }
    }
    if (Close(begin)) accepting = true;

    const int32_t depth = frame.depth;
    word_.resize(static_cast<size_t>(depth));
    word_.push_back(node.character);
    if (positions_.size() > begin && node.child != TermAutomaton::kEmptyList) {
      stack_.push_back(Frame{node.child, depth + 1, begin, positions_.size(), false});
    } else {
      positions_.resize(begin);
    }
    // Any child frame is already pushed, so the next call goes on to longer words: "cat" comes
    // before "cats".
    if (accepting && (node.flags & TermAutomaton::kWordEnd)) return;
  }
  end = true;
}

}  // namespace Toveld
