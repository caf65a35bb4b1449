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

// A cell outside the rows in reach: above every largest distance they are
// used with.
constexpr int32_t kOutOfReach = std::numeric_limits<int32_t>::max();

// How far from the diagonal (|i - j|) a cell may lie and still be within
// `maxDistance`: a cell that far needs that many insertions or deletions.
// Holds only when no edit lowers a sum (no negative cost) and the largest
// distance lies below the saturated sums (kOutOfReach); otherwise every row
// counts.
int32_t RowsInReach(int32_t maxDistance, const EditDistanceCosts& costs, int32_t termUnits) {
  const int32_t everyRow = termUnits + kMaxAutomatonWordUnits + 1;
  const int32_t cheapest = std::min(costs.insertion, costs.deletion);
  if (maxDistance < 0 || maxDistance >= kOutOfReach || cheapest <= 0 || costs.substitution < 0 ||
      costs.transposition < 0) {
    return everyRow;
  }
  return std::min(maxDistance / cheapest, everyRow);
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
  reach_ = RowsInReach(maxDistance_, costs_, static_cast<int32_t>(term_.size()));
  table_.resize(rows_ * (kMaxAutomatonWordUnits + 1));
  for (size_t i = 0; i < rows_; ++i) {
    Cell(static_cast<int32_t>(i), 0) = Saturate(static_cast<int64_t>(costs_.deletion) * static_cast<int64_t>(i));
  }
  stack_.push_back(Entry{automaton_->StartList(), 0});
  ListUnitsInReach(0);
  Next();
}

void SegmentEDWordStreamReader::FillColumn(int32_t j) {
  const int32_t m = static_cast<int32_t>(term_.size());
  const WChar unit = candidate_[j - 1];
  const int32_t low = std::max(1, j - reach_);
  const int32_t high = std::min(m, j + reach_);
  Cell(0, j) = Saturate(static_cast<int64_t>(costs_.insertion) * j);
  // The cells just outside the rows in reach, which their edges read.
  if (low > 1 && low <= m + 1) Cell(low - 1, j) = kOutOfReach;
  if (high < m) Cell(high + 1, j) = kOutOfReach;
  for (int32_t i = low; i <= high; ++i) {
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

bool SegmentEDWordStreamReader::InReach(int32_t n) {
  const int32_t m = static_cast<int32_t>(term_.size());
  return m - n <= reach_ && n - m <= reach_ && Cell(m, n) <= maxDistance_;
}

int32_t SegmentEDWordStreamReader::PrefixBound(int32_t n) {
  const int64_t k = maxDistance_ <= kWideBandLimit ? maxDistance_ : 1;
  // Rows out of reach cannot lower the bound to the largest distance.
  const int64_t low = std::max<int64_t>({n - k, n - int64_t{reach_}, 0});
  const int64_t high = std::min<int64_t>({n + k, n + int64_t{reach_}, static_cast<int64_t>(term_.size())});
  int32_t bound = kNoBound;
  for (int64_t l = low; l <= high; ++l) bound = std::min(bound, Cell(static_cast<int32_t>(l), n));
  return bound;
}

void SegmentEDWordStreamReader::ListUnitsInReach(int32_t depth) {
  UnitsInReach& list = unitsInReach_[static_cast<size_t>(depth)];
  list.onlyListed = false;
  const int32_t j = depth + 1;
  if (j > kMaxAutomatonWordUnits || kNoBound <= maxDistance_) return;
  const int32_t m = static_cast<int32_t>(term_.size());
  const int32_t low = std::max(1, j - reach_);
  const int32_t high = std::min(m, j + reach_);
  // A unit matches in row i when it is the term's unit i - 1, and swaps in
  // row i when it is the term's unit i - 2.
  list.count = 0;
  for (int32_t i = low; i <= high; ++i) {
    for (int32_t back = 1; back <= 2 && back <= i; ++back) {
      if (back == 2 && (i < 3 || j < 3)) continue;
      const WChar unit = term_[static_cast<size_t>(i - back)];
      const auto listed = list.units.begin() + static_cast<std::ptrdiff_t>(list.count);
      if (std::find(list.units.begin(), listed, unit) != listed) continue;
      if (list.count == list.units.size()) return;
      list.units[list.count++] = unit;
    }
  }
  // The column of a unit that neither matches nor swaps in any row.
  const int64_t top = Saturate(static_cast<int64_t>(costs_.insertion) * j);
  if (top <= maxDistance_) return;
  int64_t above = low == 1 ? top : kOutOfReach;
  for (int32_t i = low; i <= high; ++i) {
    int64_t cell = std::min<int64_t>(Cell(i - 1, j - 1) + int64_t{costs_.substitution}, above + costs_.deletion);
    cell = Saturate(std::min<int64_t>(cell, Cell(i, j - 1) + int64_t{costs_.insertion}));
    if (cell <= maxDistance_) return;
    above = cell;
  }
  std::sort(list.units.begin(), list.units.begin() + static_cast<std::ptrdiff_t>(list.count));
  list.onlyListed = true;
}

bool SegmentEDWordStreamReader::SkipToUnitInReach(Entry& entry) const {
  const UnitsInReach& list = unitsInReach_[static_cast<size_t>(entry.depth)];
  if (!list.onlyListed) return true;
  // Both the list and the listed units ascend.
  size_t next = 0;
  for (uint32_t at = entry.node;; ++at) {
    const TermAutomatonNode& node = automaton_->Node(at);
    while (next < list.count && list.units[next] < node.character) ++next;
    if (next == list.count) return false;
    if (list.units[next] == node.character) {
      entry.node = at;
      return true;
    }
    if (node.flags & TermAutomaton::kLastOfList) return false;
  }
}

void SegmentEDWordStreamReader::Next() {
  if (stack_.empty()) {
    end = true;
    return;
  }
  for (;;) {
    Entry& top = stack_.back();
    // The empty list's node is no transition; and no automaton path is
    // longer than its longest word.
    const bool transition = top.node != TermAutomaton::kEmptyList && top.depth < kMaxAutomatonWordUnits;
    // The units passed over are out of reach and fail the prefix bound.
    if (!backtracking_ && transition && !SkipToUnitInReach(top)) {
      stack_.pop_back();
      backtracking_ = true;
      if (stack_.empty()) {
        end = true;
        return;
      }
      continue;
    }
    const TermAutomatonNode& node = automaton_->Node(top.node);
    const int32_t length = top.depth + 1;
    if (!backtracking_ && transition) {
      candidate_[top.depth] = node.character;
      FillColumn(length);
      if (PrefixBound(length) <= maxDistance_) {
        stack_.push_back(Entry{node.child, length});
        ListUnitsInReach(length);
        continue;
      }
    }
    backtracking_ = false;
    bool found = false;
    if (transition && (node.flags & TermAutomaton::kWordEnd) && InReach(length)) {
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
