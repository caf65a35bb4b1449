/*
 * Looks words up by scanning runs of nodes in one vector, going from each matched node to the list
 * its child names.
 */
#include "index/terms/TermAutomaton.h"

#include <utility>

namespace Toveld {

TermAutomaton::TermAutomaton(std::vector<TermAutomatonNode> nodes) : nodes_(std::move(nodes)) {}

uint32_t TermAutomaton::FindTransition(uint32_t list, WChar c) const {
  // The node at index 0 carries unit 0, which a search for that unit would otherwise match.
  if (list == kEmptyList) return kNoNode;
  for (uint32_t i = list;; ++i) {
    const TermAutomatonNode& node = nodes_[i];
    if (node.character == c) return i;
    // Lists are in ascending unit order.
    if (node.character > c || (node.flags & kLastOfList)) return kNoNode;
  }
}

size_t TermAutomaton::TransitionCount(uint32_t list) const {
  if (list == kEmptyList) return 0;
  size_t count = 1;
  while (!(nodes_[list].flags & kLastOfList)) {
    ++list;
    ++count;
  }
  return count;
}

bool TermAutomaton::Contains(WStringView word) const {
  if (word.empty()) return false;
  uint32_t list = StartList();
  uint32_t node = kNoNode;
  for (WChar c : word) {
    node = FindTransition(list, c);
    if (node == kNoNode) return false;
    list = nodes_[node].child;
  }
  // The flag belongs to the last unit's node, not to the list it leads to.
  return (nodes_[node].flags & kWordEnd) != 0;
}

}  // namespace Toveld
