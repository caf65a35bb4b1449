// SegmentWildCardWordStreamReader: the words of a segment that match a
// wildcard pattern (WildCardPattern.h), found by a depth-first walk of the
// segment's word automaton in step with the compiled pattern.
//
// The walk carries, for each automaton list on its path, the set of pattern
// positions the word read so far can stand at (every alternative of them is
// tried at once, star markers followed at once), so each automaton path is
// walked once whatever the pattern: a word comes out once, words come in
// ascending order, and the work is the number of paths visited times the
// pattern positions alive, never the number of ways a pattern with many
// stars can match one word. A subtree is left as soon as no pattern position
// is alive.
//
// Every yielded word has GetDocFreq 1. Used by one thread; holds a
// reference to its automaton.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/PostingsStreams.h"
#include "index/terms/TermAutomaton.h"
#include "index/terms/WildCardPattern.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentWildCardWordStreamReader final : public WordStreamReader {
 public:
  // Made standing on the first matching word, or with `end` set (an empty
  // pattern matches nothing). Raises ServerRuntimeError 8 for a malformed
  // pattern (see CompileWildCardPattern); nothing is made then.
  SegmentWildCardWordStreamReader(Ref<const TermAutomaton> automaton, const WString& pattern);

  const WString& GetWord() override { return word_; }
  int GetDocFreq() override { return 1; }
  void Next() override;

 private:
  struct Frame {
    // The next node of the list to try.
    uint32_t node;
    // The word's length before the node's unit.
    int32_t depth;
    // The pattern positions alive before the node's unit: positions_[begin,
    // end), with every position a star marker among them leads to.
    size_t begin;
    size_t end;
    // The list's last node has been tried.
    bool done;
  };

  // Begins a new position set at the end of positions_.
  void StartSet();
  // Appends `position` to the set begun last unless it is there already.
  void Add(int32_t position);
  // Adds to the set begun last, which starts at `from`, the positions
  // reachable from it through star markers; true when a star marker that
  // lets the pattern end is among them.
  bool Close(size_t from);

  Ref<const TermAutomaton> automaton_;
  std::vector<WildCardState> states_;
  WString word_;
  std::vector<Frame> stack_;
  // The frames' position sets, one after another in stack order.
  std::vector<int32_t> positions_;
  // Per pattern state: the generation of the last set it was added to.
  std::vector<uint32_t> marks_;
  uint32_t generation_ = 0;
};

}  // namespace Toveld
