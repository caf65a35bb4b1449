/*
 * Turns a sorted run of words into one node array in which equal transition lists are stored once.
 * AddWord keeps the states along the last word open and closes those the new word leaves.
 * CloseDeepest hands each closed list to Register, deepest first, so the children a node points to
 * already have their final indexes. Finish closes what is left and gives the array away.
 */
#include "index/terms/TermAutomatonBuilder.h"

#include <algorithm>

namespace Toveld {
namespace {

constexpr uint32_t kFlagBits = TermAutomaton::kWordEnd | TermAutomaton::kLastOfList;
constexpr size_t kMinRegisterPlaces = 1024;
// The register is first sized for at most this many states; it grows
// beyond as needed.
constexpr size_t kMaxInitialStates = 500000;

}  // namespace

// Children are indexes of lists already stored once, so equal subtrees have equal numbers and
// hashing one list's own nodes is enough.
uint32_t TermAutomatonBuilder::HashList(uint32_t list) const {
  uint64_t h = 0;
  for (uint32_t i = list;; ++i) {
    const TermAutomatonNode& node = nodes_[i];
    h = (h ^ (uint64_t{node.child} << 17 | uint64_t{node.character} << 1 | (node.flags & TermAutomaton::kWordEnd))) *
        0x9E3779B97F4A7C15ull;
    if (node.flags & TermAutomaton::kLastOfList) break;
  }
  return static_cast<uint32_t>(h >> 32);
}

// The flags compared include kLastOfList, so lists of unequal length differ at the shorter one's
// last node and neither index runs past its list.
bool TermAutomatonBuilder::EqualLists(uint32_t a, uint32_t b) const {
  for (;; ++a, ++b) {
    const TermAutomatonNode& x = nodes_[a];
    const TermAutomatonNode& y = nodes_[b];
    if (x.character != y.character || x.child != y.child || (x.flags & kFlagBits) != (y.flags & kFlagBits)) {
      return false;
    }
    if (x.flags & TermAutomaton::kLastOfList) return true;
  }
}

TermAutomatonBuilder::TermAutomatonBuilder(size_t expectedWords) {
  // 3000 expected words ask for 6000 places and get 8192: doubling keeps the size a power of two,
  // which the masks rely on.
  size_t places = kMinRegisterPlaces;
  while (places < 2 * std::min(expectedWords, kMaxInitialStates)) places *= 2;
  register_.assign(places, Slot{0, kFreeSlot});
}

void TermAutomatonBuilder::GrowRegister() {
  std::vector<Slot> old(register_.size() * 2, Slot{0, kFreeSlot});
  old.swap(register_);
  const size_t mask = register_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.list == kFreeSlot) continue;
    size_t at = slot.hash & mask;
    while (register_[at].list != kFreeSlot) at = (at + 1) & mask;
    register_[at] = slot;
  }
}

void TermAutomatonBuilder::AddWord(WStringView word) {
  if (word.size() > static_cast<size_t>(kMaxAutomatonWordUnits)) return;
  const int32_t length = static_cast<int32_t>(word.size());
  // After "car", "cat" shares 2 units: the state at depth 3 closes into pending_[2] as 'r', then
  // 't' opens a new one.
  int32_t common = 0;
  while (common < depth_ && common < length && previous_[common] == word[common]) ++common;
  while (depth_ > common) CloseDeepest();
  while (depth_ < length) {
    previous_[depth_] = word[depth_];
    ++depth_;
    pending_[depth_].clear();
    prefixIsWord_[depth_] = false;
  }
  prefixIsWord_[depth_] = true;
}

void TermAutomatonBuilder::CloseDeepest() {
  const uint32_t list = Register(pending_[depth_]);
  pending_[depth_].clear();
  const uint32_t flags = prefixIsWord_[depth_] ? TermAutomaton::kWordEnd : 0;
  --depth_;
  pending_[depth_].push_back(TermAutomatonNode{list, previous_[depth_], flags});
}

uint32_t TermAutomatonBuilder::Register(const std::vector<TermAutomatonNode>& pending) {
  // The candidate goes into nodes_ before the lookup, since HashList and EqualLists work on
  // indexes; a match cuts it off again.
  const uint32_t candidate = static_cast<uint32_t>(nodes_.size());
  if (pending.empty()) {
    nodes_.push_back(TermAutomatonNode{0, 0, TermAutomaton::kWordEnd});
  } else {
    nodes_.insert(nodes_.end(), pending.begin(), pending.end());
  }
  nodes_.back().flags |= TermAutomaton::kLastOfList;
  const uint32_t hash = HashList(candidate);
  const size_t mask = register_.size() - 1;
  size_t at = hash & mask;
  for (; register_[at].list != kFreeSlot; at = (at + 1) & mask) {
    if (register_[at].hash == hash && EqualLists(register_[at].list, candidate)) {
      nodes_.resize(candidate);
      return register_[at].list;
    }
  }
  register_[at] = Slot{hash, candidate};
  // With 1024 places the 513th list doubles them, so a free place is left to end every probe.
  if (++registered_ * 2 > register_.size()) GrowRegister();
  return candidate;
}

Ref<TermAutomaton> TermAutomatonBuilder::Finish() {
  while (depth_ > 0) CloseDeepest();
  const uint32_t start = Register(pending_[0]);
  pending_[0].clear();
  // The last node of the array holds the start list's index in `child`.
  nodes_.push_back(TermAutomatonNode{start, 0, TermAutomaton::kLastOfList});
  std::vector<Slot>().swap(register_);
  nodes_.shrink_to_fit();
  return MakeRef<TermAutomaton>(std::move(nodes_));
}

Ref<TermAutomaton> BuildTermAutomaton(WordStreamReader& words, size_t expectedWords) {
  TermAutomatonBuilder builder(expectedWords);
  for (; !words.end; words.Next()) builder.AddWord(words.GetWord());
  return builder.Finish();
}

}  // namespace Toveld
