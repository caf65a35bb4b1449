/*
 * Compiles a wildcard pattern, read once from left to right, into a flat vector of states that
 * refer to each other by index. pending_ holds the states after which the next pattern position
 * follows: each construct links them to the index it fills, then leaves its own ends there. What
 * is still pending at the end of the pattern becomes accepting. Takes is the test for a single
 * unit against a finished state.
 */
#include "index/terms/WildCardPattern.h"

#include <algorithm>
#include <string>

#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

// The code of a malformed pattern: it is part of a query.
constexpr int32_t kMalformedPatternError = 8;

[[noreturn]] void Malformed() { throw ServerRuntimeError(kMalformedPatternError); }

class PatternCompiler {
 public:
  explicit PatternCompiler(WStringView pattern) : pattern_(pattern) {}

  std::vector<WildCardState> Compile() {
    bool afterStar = false;
    while (at_ < pattern_.size()) {
      const WChar c = pattern_[at_];
      if (c == u'*') {
        ++at_;
        if (!afterStar) Star();
        afterStar = true;
        continue;
      }
      afterStar = false;
      if (c == u'?') {
        ++at_;
        AppendSingle(WildCardState{kPatternEnds, {}, WildCardState::kAny});
      } else if (c == u'[') {
        Class();
      } else if (c == u'{') {
        Alternatives();
      } else {
        ++at_;
        AppendSingle(WildCardState{kPatternEnds, {{c, c}}, 0});
      }
    }
    // `next` stays kPatternEnds in these. An empty pattern has none pending and gives an empty
    // vector.
    for (int32_t p : pending_) states_[p].flags |= WildCardState::kAccepting;
    return std::move(states_);
  }

 private:
  int32_t Count() const { return static_cast<int32_t>(states_.size()); }

  void Link(int32_t target) {
    for (int32_t p : pending_) states_[p].next = target;
  }

  // A pattern position with one alternative.
  void AppendSingle(WildCardState state) {
    const int32_t index = Count();
    state.flags |= WildCardState::kLastAlternative;
    states_.push_back(std::move(state));
    Link(index);
    pending_.assign(1, index);
  }

  // "a*" gives state 0 for 'a' (next 1), marker 1 (next 2), marker 2, which accepts, and state 3,
  // which takes any unit and returns to 2.
  void Star() {
    Link(Count());
    // Nothing is pending at the start of a pattern, so a leading star begins at its own marker.
    if (!pending_.empty()) {
      states_.push_back(WildCardState{Count() + 1, {}, WildCardState::kStarMarker | WildCardState::kLastAlternative});
    }
    const int32_t star = Count();
    states_.push_back(WildCardState{kPatternEnds, {}, WildCardState::kStarMarker});
    states_.push_back(WildCardState{star, {}, WildCardState::kAny | WildCardState::kLastAlternative});
    pending_.assign(1, star);
  }

  void Class() {
    ++at_;  // '['
    WildCardState state{kPatternEnds, {}, 0};
    if (at_ < pattern_.size() && pattern_[at_] == u'^') {
      state.flags |= WildCardState::kNegated;
      ++at_;
    }
    // A '-' needs a unit before it to extend; refusing it here keeps ranges.back() below from
    // being called on an empty vector.
    if (at_ >= pattern_.size() || pattern_[at_] == u'-') Malformed();
    bool range = false;
    for (;;) {
      if (at_ >= pattern_.size()) Malformed();
      const WChar c = pattern_[at_++];
      // A ']' right at the start closes an empty class: "[]" takes no unit and "[^]" takes any.
      if (c == u']') break;
      if (c == u'?' || c == u'*') Malformed();
      if (c == u'-') {
        // "[bd-f]" gives b-b and d-f; in "[a-]" no unit follows, and the range stays a-a.
        range = true;
      } else if (!range) {
        state.ranges.emplace_back(c, c);
      } else {
        if (c < state.ranges.back().first) Malformed();
        state.ranges.back().second = c;
      }
    }
    AppendSingle(std::move(state));
  }

  void Alternatives() {
    ++at_;  // '{'
    if (at_ >= pattern_.size()) Malformed();
    std::vector<WString> strings;
    WString current;
    bool separated = false;
    for (;;) {
      if (at_ >= pattern_.size()) Malformed();
      const WChar c = pattern_[at_++];
      if (c == u'}') break;
      if (c == u',') {
        separated = true;
        if (!current.empty()) strings.push_back(std::move(current));
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    if (!current.empty()) strings.push_back(std::move(current));
    if (strings.empty()) {
      if (!separated) Malformed();  // "{}"
      // Only empty strings: a state that takes nothing, and nothing follows.
      const int32_t never = Count();
      states_.push_back(WildCardState{kPatternEnds, {}, WildCardState::kLastAlternative});
      // The states before lead here and get no further. With pending_ empty, what follows '}' is
      // still checked and compiled, but nothing links to it.
      Link(never);
      pending_.clear();
      return;
    }
    // BuildTree needs the strings sorted and distinct: those with a common prefix lie together,
    // and one that ends there comes first.
    std::sort(strings.begin(), strings.end());
    strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
    Link(Count());
    pending_.clear();
    BuildTree(strings);
  }

  // One level per unit position: a state per distinct unit, in ascending
  // order. Built breadth by breadth from a work list (no recursion: the
  // strings may be long), so every level's states stay consecutive.
  void BuildTree(const std::vector<WString>& strings) {
    struct Level {
      // strings[begin, end) share their first `depth` units and are longer.
      size_t begin;
      size_t end;
      size_t depth;
      // One of the strings ended at the state leading here.
      bool ended;
      // That state (-1 for the first level).
      int32_t parent;
    };
    // For a, ab and b: states 0 (a) and 1 (b) form the first level; the second, under state 0, is
    // marker 2, where "a" ended, and state 3 (b). States 1, 2 and 3 are left pending.
    std::vector<Level> work{{0, strings.size(), 0, false, -1}};
    while (!work.empty()) {
      const Level level = work.back();
      work.pop_back();
      const int32_t first = Count();
      if (level.parent >= 0) states_[level.parent].next = first;
      if (level.ended) {
        states_.push_back(WildCardState{kPatternEnds, {}, WildCardState::kStarMarker});
        pending_.push_back(first);
      }
      struct Group {
        size_t begin;
        size_t end;
        int32_t state;
      };
      std::vector<Group> groups;
      for (size_t i = level.begin; i < level.end;) {
        const WChar u = strings[i][level.depth];
        size_t j = i + 1;
        while (j < level.end && strings[j][level.depth] == u) ++j;
        groups.push_back(Group{i, j, Count()});
        states_.push_back(WildCardState{kPatternEnds, {{u, u}}, 0});
        i = j;
      }
      // A level has at least one string longer than its depth, so the last state is a unit state,
      // not the marker.
      states_.back().flags |= WildCardState::kLastAlternative;
      for (const Group& g : groups) {
        // Sorted and distinct: at most one string ends here, and it comes
        // first.
        const bool ended = strings[g.begin].size() == level.depth + 1;
        const size_t rest = g.begin + (ended ? 1 : 0);
        if (rest == g.end) {
          pending_.push_back(g.state);
        } else {
          work.push_back(Level{rest, g.end, level.depth + 1, ended, g.state});
        }
      }
    }
  }

  WStringView pattern_;
  size_t at_ = 0;
  std::vector<WildCardState> states_;
  // The states whose `next` is still open.
  std::vector<int32_t> pending_;
};

}  // namespace

bool WildCardState::Takes(WChar c) const {
  if (flags & kStarMarker) return false;
  if (flags & kAny) return true;
  bool inRange = false;
  for (const auto& [low, high] : ranges) {
    if (c >= low && c <= high) {
      inRange = true;
      break;
    }
  }
  // For "[^a-c]", b is in range and refused, d is outside and taken.
  return inRange != ((flags & kNegated) != 0);
}

std::vector<WildCardState> CompileWildCardPattern(WStringView pattern) { return PatternCompiler(pattern).Compile(); }

}  // namespace Toveld
