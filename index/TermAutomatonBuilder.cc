/*
 * Builds an automaton from a word list, storing equal lists of child nodes once so that words
 * share their endings. Only the path of the latest word stays open; when the next word leaves it,
 * the abandoned depths are closed from the deepest up, each list being registered before its
 * parent node can refer to it. Words therefore need to come in sorted order, so that those with a
 * common prefix are adjacent.
 */
#include "index/TermAutomatonBuilder.h"

#include <algorithm>

namespace Toveld {
namespace {

constexpr uint32_t kFlagBits = TermAutomaton::kWordEnd | TermAutomaton::kLastOfList;
// The register never needs more buckets than this at first.
constexpr size_t kMaxInitialBuckets = 500000;

}  // namespace

size_t TermAutomatonBuilder::ListHash::operator()(uint32_t list) const {
  // Sums only fields that ListEqual compares, so equal lists get equal hashes.
  uint32_t sum = 0;
  for (uint32_t i = list;; ++i) {
    const TermAutomatonNode& node = (*nodes)[i];
    sum += node.character + node.child * 16u + (node.flags & TermAutomaton::kWordEnd);
    if (node.flags & TermAutomaton::kLastOfList) break;
  }
  return sum * 0x4F1BBu;
}

bool TermAutomatonBuilder::ListEqual::operator()(uint32_t a, uint32_t b) const {
  for (;; ++a, ++b) {
    const TermAutomatonNode& x = (*nodes)[a];
    const TermAutomatonNode& y = (*nodes)[b];
    if (x.character != y.character || x.child != y.child || (x.flags & kFlagBits) != (y.flags & kFlagBits)) {
      return false;
    }
    // The flags were just found equal, so both lists end here together.
    if (x.flags & TermAutomaton::kLastOfList) return true;
  }
}

TermAutomatonBuilder::TermAutomatonBuilder(size_t expectedWords)
    : register_(std::min(expectedWords, kMaxInitialBuckets), ListHash{&nodes_}, ListEqual{&nodes_}) {}

void TermAutomatonBuilder::AddWord(WStringView word) {
  if (word.size() > static_cast<size_t>(kMaxAutomatonWordUnits)) return;
  const int32_t length = static_cast<int32_t>(word.size());
  // With "cars" open, adding "cat" gives common = 2: depths 4 and 3 are closed, then depth 3 is
  // opened again for "t". A repeated word closes and opens nothing.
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
  // After the decrement, `previous_[depth_]` is the character that led into the closed prefix.
  pending_[depth_].push_back(TermAutomatonNode{list, previous_[depth_], flags});
}

uint32_t TermAutomatonBuilder::Register(const std::vector<TermAutomatonNode>& pending) {
  // The list is appended first because the register can only hash and compare lists inside
  // `nodes_`; if an equal one exists, the copy is cut off again.
  const uint32_t candidate = static_cast<uint32_t>(nodes_.size());
  if (pending.empty()) {
    nodes_.push_back(TermAutomatonNode{0, 0, TermAutomaton::kWordEnd});
  } else {
    nodes_.insert(nodes_.end(), pending.begin(), pending.end());
  }
  // Must be set before the lookup, whose walk over the list stops only at this flag.
  nodes_.back().flags |= TermAutomaton::kLastOfList;
  const auto found = register_.find(candidate);
  if (found != register_.end()) {
    nodes_.resize(candidate);
    return *found;
  }
  register_.insert(candidate);
  return candidate;
}

Ref<TermAutomaton> TermAutomatonBuilder::Finish() {
  while (depth_ > 0) CloseDeepest();
  const uint32_t start = Register(pending_[0]);
  pending_[0].clear();
  // The start node goes last, outside the register, with the root list as its child. The nodes are
  // then moved out, so the builder is used up.
  nodes_.push_back(TermAutomatonNode{start, 0, TermAutomaton::kLastOfList});
  register_.clear();
  nodes_.shrink_to_fit();
  return MakeRef<TermAutomaton>(std::move(nodes_));
}

Ref<TermAutomaton> BuildTermAutomaton(WordStreamReader& words, size_t expectedWords) {
  TermAutomatonBuilder builder(expectedWords);
  // The stream must already stand on its first word, since GetWord() comes before the first
  // Next().
  for (; !words.end; words.Next()) builder.AddWord(words.GetWord());
  return builder.Finish();
}

}  // namespace Toveld
