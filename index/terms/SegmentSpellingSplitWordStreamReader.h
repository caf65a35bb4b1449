// SegmentSpellingSplitWordStreamReader: the ways to cut a run-together word
// into two dictionary words of a segment ("blackbird" -> "black" + "bird").
//
// Walks the word through the segment's word automaton from its start; at
// each unit that ends a dictionary word, the rest of the word is looked up
// from the start, and when it is a (non-empty) dictionary word the prefix is
// yielded. Splits therefore come in order of increasing prefix length, and
// the walk stops at the first prefix that begins no dictionary word.
// GetWord is the first part; the second is the rest of the word.
//
// Every yielded prefix has GetDocFreq 1. Used by one thread; holds a
// reference to its automaton.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/PostingsStreams.h"
#include "index/terms/TermAutomaton.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentSpellingSplitWordStreamReader final : public WordStreamReader {
 public:
  // Made standing on the shortest split's first part, or with `end` set.
  SegmentSpellingSplitWordStreamReader(Ref<const TermAutomaton> automaton, const WString& word);

  const WString& GetWord() override { return prefix_; }
  int GetDocFreq() override { return 1; }
  void Next() override;

 private:
  Ref<const TermAutomaton> automaton_;
  WString word_;
  WString prefix_;
  // The automaton list reached after word_[0, position_).
  uint32_t state_;
  size_t position_ = 0;
};

}  // namespace Toveld
