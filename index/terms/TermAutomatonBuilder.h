// TermAutomatonBuilder: builds a TermAutomaton from words given in ascending
// order, in one pass, minimal as it goes (incremental construction of a
// minimal acyclic automaton from sorted input).
//
// The states along the previous word stay open, one per depth, each with its
// pending transitions; a state is closed as soon as the next word leaves its
// prefix, and then stored once: the register finds an equal list already
// stored and hands back its index instead. The pending transitions of one
// depth grow as needed: any number of distinct units may follow one prefix
// (a CJK vocabulary has thousands after the empty prefix).
//
// A builder is used once, by one thread, and freed after Finish.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "index/PostingsStreams.h"
#include "index/terms/TermAutomaton.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class TermAutomatonBuilder {
 public:
  // `expectedWords` sizes the register (a hint only).
  explicit TermAutomatonBuilder(size_t expectedWords = 0);
  TermAutomatonBuilder(const TermAutomatonBuilder&) = delete;
  TermAutomatonBuilder& operator=(const TermAutomatonBuilder&) = delete;

  // Adds the next word. Words longer than kMaxAutomatonWordUnits are left
  // out. REQUIRES: words come in ascending order of 16-bit units (a repeated
  // word adds nothing); REQUIRES: Finish not called yet.
  void AddWord(WStringView word);
  // Closes every open state and hands over the automaton. The builder is
  // spent afterwards.
  Ref<TermAutomaton> Finish();

 private:
  // One place of the register: a stored list's hash and the index of its
  // first node (kFreeSlot when the place is free).
  struct Slot {
    uint32_t hash;
    uint32_t list;
  };
  static constexpr uint32_t kFreeSlot = 0xFFFFFFFFu;

  uint32_t HashList(uint32_t list) const;
  bool EqualLists(uint32_t a, uint32_t b) const;
  // Doubles the register's places.
  void GrowRegister();

  // Closes the open state at the current depth and adds the transition into
  // it to the state one level up.
  void CloseDeepest();
  // Stores the list `pending` (or finds it stored) and returns its index.
  uint32_t Register(const std::vector<TermAutomatonNode>& pending);

  std::vector<TermAutomatonNode> nodes_;
  // The stored lists, by hash: open addressing with linear probing over a
  // power-of-two number of places, at most half of them used.
  std::vector<Slot> register_;
  size_t registered_ = 0;
  // Per depth 0..kMaxAutomatonWordUnits: the open state's transitions so far.
  std::array<std::vector<TermAutomatonNode>, kMaxAutomatonWordUnits + 1> pending_;
  // Per depth: whether the prefix of that length is a word.
  std::array<bool, kMaxAutomatonWordUnits + 1> prefixIsWord_{};
  std::array<WChar, kMaxAutomatonWordUnits> previous_{};
  // The length of the previous word: the deepest open state.
  int32_t depth_ = 0;
};

// Builds the automaton of every word `words` yields from where it stands
// (they must come in ascending order). Errors of the enumerator pass to the
// caller; nothing is kept then.
Ref<TermAutomaton> BuildTermAutomaton(WordStreamReader& words, size_t expectedWords = 0);

}  // namespace Toveld
