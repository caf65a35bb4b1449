// TermAutomaton: the minimal acyclic automaton of a segment's ordinary words
// (those that sort after " .z" and hold at most 254 units). The edit-distance,
// wildcard and split-word enumerators walk it instead of the term file.
//
// Layout: one vector of 12-byte nodes. A state is its list of transitions,
// a run of consecutive nodes in ascending unit order whose last node carries
// kLastOfList; equal states are stored once, so words share their suffixes.
// A node's child is the index of the first node of the target state's list;
// kWordEnd says that the word read up to and including the node's unit is a
// dictionary word. The state without transitions is the one node
// {child 0, unit 0, kWordEnd | kLastOfList}, always the list at index 0
// (kEmptyList); it is never a transition. The vector's last node is not part
// of any list: its child is the start state's list.
//
// Made once by TermAutomatonBuilder and never changed afterwards, so any
// number of threads may read it. Counted: the dictionary and every enumerator
// walking it hold a reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// Words longer than this are left out of the automaton (they stay findable
// through the term file).
inline constexpr int32_t kMaxAutomatonWordUnits = 254;

struct TermAutomatonNode {
  // The first node of the target state's list.
  uint32_t child;
  WChar character;
  // kWordEnd | kLastOfList.
  uint32_t flags;
};
static_assert(sizeof(TermAutomatonNode) == 12);

class TermAutomaton : public Referable<AtomicCounter> {
 public:
  static constexpr uint32_t kWordEnd = 1;
  static constexpr uint32_t kLastOfList = 2;
  // The list of the state without transitions.
  static constexpr uint32_t kEmptyList = 0;
  // No node: FindTransition's answer when the list has no such unit.
  static constexpr uint32_t kNoNode = 0xFFFFFFFFu;

  // REQUIRES: `nodes` is a builder's finished vector (see above).
  explicit TermAutomaton(std::vector<TermAutomatonNode> nodes);

  const TermAutomatonNode& Node(uint32_t index) const { return nodes_[index]; }
  size_t NodeCount() const { return nodes_.size(); }
  // The first node of the start state's list.
  uint32_t StartList() const { return nodes_.back().child; }
  // The node of `list` for unit `c`, or kNoNode.
  uint32_t FindTransition(uint32_t list, WChar c) const;
  // The number of transitions of the state whose list begins at `list`.
  size_t TransitionCount(uint32_t list) const;
  // Whether `word` is a dictionary word (the empty word never is).
  bool Contains(WStringView word) const;
  // Bytes held by the node vector.
  size_t MemoryUsage() const { return nodes_.capacity() * sizeof(TermAutomatonNode); }

 private:
  std::vector<TermAutomatonNode> nodes_;
};

}  // namespace Toveld
