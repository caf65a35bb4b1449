// WildCardPattern: a wildcard pattern compiled into the states that
// SegmentWildCardWordStreamReader runs over a word automaton.
//
// The pattern language, in 16-bit units:
//   *        any run of units, the empty one included (a run of '*' is one)
//   ?        any one unit
//   [...]    one unit of a class: single units, and ranges written low-high
//            ("[a-c]"); after the first '-' every further unit replaces the
//            high end of the last range ("[a-cx]" is a to x); "[^...]" is
//            any unit outside the class. '?' and '*' may not appear inside;
//            a class may not begin with '-'.
//   {a,b,..} one of the literal strings (inside, '*', '?' and '[' are plain);
//            empty strings never match; "{}" is refused.
//   other    itself
//
// States: a pattern position is the index of the first of a run of
// alternative states, the last one marked kLastAlternative; `next` is the
// position to continue with after a state has taken a unit (kPatternEnds:
// the pattern ends there). A star marker takes no unit: standing at it is
// also standing at its `next` (how '*' may match nothing, and how an
// alternative that ends where a longer one goes on joins what follows '}').
// A star compiles to a star marker A followed by the state that takes any
// unit and returns to A. kAccepting marks the states (and star markers)
// after which the pattern may end.
//
// The compiled form is read-only; any number of threads may use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/Text.h"

namespace Toveld {

struct WildCardState {
  static constexpr uint32_t kAny = 1;
  static constexpr uint32_t kNegated = 2;
  static constexpr uint32_t kAccepting = 4;
  static constexpr uint32_t kLastAlternative = 8;
  static constexpr uint32_t kStarMarker = 16;

  // The state to continue with, or kPatternEnds.
  int32_t next;
  // Inclusive unit ranges.
  std::vector<std::pair<WChar, WChar>> ranges;
  uint32_t flags;

  // Whether the state takes unit `c` (star markers take nothing).
  bool Takes(WChar c) const;
};

// The `next` of a state after which the pattern ends.
inline constexpr int32_t kPatternEnds = -1;

// Compiles `pattern`. An empty pattern compiles to no state and matches
// nothing. Raises ServerRuntimeError 8 (a query syntax error) when the
// pattern is malformed: it ends inside a class or alternatives, or right
// after '[', "[^" or '{'; a class holds '?' or '*', begins with '-' or has a
// range whose high end is below its low end; "{}".
std::vector<WildCardState> CompileWildCardPattern(WStringView pattern);

}  // namespace Toveld
