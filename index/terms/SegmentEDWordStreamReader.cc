#include "index/terms/SegmentEDWordStreamReader.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Toveld {
namespace {

constexpr int32_t kNoBound = 999;
// Up to this largest distance the prefix bound looks that far around the
// prefix length; beyond it, one unit.
constexpr int32_t kWideBandLimit = 5;

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

SegmentEDWordStreamReader::SegmentEDWordStreamReader(Ref<const TermAutomaton> automaton, const WString& term,
                                                     int32_t maxDistance, const EditDistanceCosts& costs)
    : automaton_(std::move(automaton)), term_(term), maxDistance_(maxDistance), costs_(costs) {
  if (term_.size() > static_cast<size_t>(kMaxAutomatonWordUnits)) {
    end = true;
    return;
  }
  rows_ = term_.size() + 1;
  table_.resize(rows_ * (kMaxAutomatonWordUnits + 1));
  for (size_t i = 0; i < rows_; ++i) {
    Cell(static_cast<int32_t>(i), 0) = Saturate(static_cast<int64_t>(costs_.deletion) * static_cast<int64_t>(i));
  }
  stack_.push_back(Entry{automaton_->StartList(), 0});
  Next();
}

void SegmentEDWordStreamReader::FillColumn(int32_t j) {
  const int32_t m = static_cast<int32_t>(term_.size());
  const WChar unit = candidate_[j - 1];
  Cell(0, j) = Saturate(static_cast<int64_t>(costs_.insertion) * j);
  for (int32_t i = 1; i <= m; ++i) {
    const int64_t diagonal = Cell(i - 1, j - 1);
    int64_t best = std::numeric_limits<int32_t>::max();
    if (term_[i - 1] == unit) best = diagonal;
    best = std::min(best, diagonal + costs_.substitution);
    best = std::min(best, static_cast<int64_t>(Cell(i - 1, j)) + costs_.deletion);
    best = std::min(best, static_cast<int64_t>(Cell(i, j - 1)) + costs_.insertion);
    if (i >= 3 && j >= 3 && term_[i - 2] == unit && term_[i - 1] == candidate_[j - 2]) {
      best = std::min(best, static_cast<int64_t>(Cell(i - 2, j - 2)) + costs_.transposition);
    }
    Cell(i, j) = Saturate(best);
  }
}

int32_t SegmentEDWordStreamReader::PrefixBound(int32_t n) {
  const int64_t k = maxDistance_ <= kWideBandLimit ? maxDistance_ : 1;
  const int64_t low = std::max<int64_t>(n - k, 0);
  const int64_t high = std::min<int64_t>(n + k, static_cast<int64_t>(term_.size()));
  int32_t bound = kNoBound;
  for (int64_t l = low; l <= high; ++l) bound = std::min(bound, Cell(static_cast<int32_t>(l), n));
  return bound;
}

void SegmentEDWordStreamReader::Next() {
  if (stack_.empty()) {
    end = true;
    return;
  }
  for (;;) {
    const Entry top = stack_.back();
    const TermAutomatonNode& node = automaton_->Node(top.node);
    // The empty list's node is no transition; and no automaton path is
    // longer than its longest word.
    const bool transition = top.node != TermAutomaton::kEmptyList && top.depth < kMaxAutomatonWordUnits;
    const int32_t length = top.depth + 1;
    if (!backtracking_ && transition) {
      candidate_[top.depth] = node.character;
      FillColumn(length);
      if (PrefixBound(length) <= maxDistance_) {
        stack_.push_back(Entry{node.child, length});
        continue;
      }
    }
    backtracking_ = false;
    bool found = false;
    if (transition && (node.flags & TermAutomaton::kWordEnd) &&
        Cell(static_cast<int32_t>(term_.size()), length) <= maxDistance_) {
      word_.assign(candidate_.data(), static_cast<size_t>(length));
      found = true;
    }
    if (!(node.flags & TermAutomaton::kLastOfList)) {
      ++stack_.back().node;
      if (found) return;
      continue;
    }
    stack_.pop_back();
    backtracking_ = true;
    if (found) return;
    if (stack_.empty()) {
      end = true;
      return;
    }
  }
}

}  // namespace Toveld
