// SegmentEDWordStreamReader: the words of a segment within a weighted edit
// distance of a query word, found by a depth-first walk of the segment's
// word automaton (the query language's typo operator, spelling suggestions).
//
// The walk extends a candidate unit by unit in ascending order and keeps one
// column of the edit-distance table per candidate unit, so each step costs
// one column. A subtree is left as soon as the prefix bound (below) exceeds
// the largest distance. A word is yielded after every longer word that
// extends it (for "cat", "cats" comes before "cat" when both are in reach).
//
// Edit distance d(t, w) with the costs of EditDistanceCosts: the usual
// dynamic program over deletions, insertions and substitutions, plus a
// transposition of two neighbouring units, which is only taken where both
// prefixes are at least 3 units long (so "ab" to "ba" costs two
// substitutions). Prefix bound of a candidate prefix of length n: with
// k = maxDistance when maxDistance <= 5, else 1, the smallest
// d(first l units of the term, prefix) for l in [n - k, n + k] (clipped to
// the term's length), capped at 999; 999 when that band is empty.
//
// A column is computed only in the rows whose cells can still be within the
// largest distance: with no negative cost, a cell |i - j| rows off the
// diagonal needs |i - j| insertions or deletions, so only
// maxDistance / min(insertion, deletion) rows either side of it are in
// reach. The other cells count as out of reach; every cell within the
// distance keeps its exact value, so the walk and its words are those of the
// whole table. For the same reason the walk passes over, without a column,
// the units of a list that cannot reach: every unit the term does not hold
// in those rows gives the same column.
//
// Query words longer than kMaxAutomatonWordUnits yield nothing (no automaton
// word is longer). The table holds one column per candidate unit (at most
// kMaxAutomatonWordUnits + 1) and sums saturate at the int32 range, so no
// term, distance or cost reaches outside it.
//
// Every yielded word has GetDocFreq 1 (callers take real frequencies from
// the postings). Used by one thread; holds a reference to its automaton.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "index/EditDistanceCosts.h"
#include "index/PostingsStreams.h"
#include "index/terms/TermAutomaton.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class SegmentEDWordStreamReader final : public WordStreamReader {
 public:
  // Made standing on the first word within `maxDistance` of `term`, or with
  // `end` set.
  SegmentEDWordStreamReader(Ref<const TermAutomaton> automaton, const WString& term, int32_t maxDistance,
                            const EditDistanceCosts& costs);

  const WString& GetWord() override { return word_; }
  int GetDocFreq() override { return 1; }
  void Next() override;

 private:
  struct Entry {
    // The node being tried in its list.
    uint32_t node;
    // The candidate's length before the node's unit.
    int32_t depth;
  };

  int32_t& Cell(int32_t i, int32_t j) { return table_[static_cast<size_t>(j) * rows_ + i]; }
  // Fills column `j` of the table for the candidate's unit j - 1.
  void FillColumn(int32_t j);
  // The prefix bound of the candidate's first n units. REQUIRES: column n
  // filled.
  int32_t PrefixBound(int32_t n);
  // Whether the candidate's first n units are within the largest distance
  // of the term. REQUIRES: column n filled.
  bool InReach(int32_t n);
  // Lists for the candidates of `depth` + 1 units (the list just entered)
  // the units that may reach. REQUIRES: column `depth` filled.
  void ListUnitsInReach(int32_t depth);
  // Moves `entry` to the first node from its own on whose unit may reach;
  // false when no node left in its list may.
  bool SkipToUnitInReach(Entry& entry) const;

  Ref<const TermAutomaton> automaton_;
  WString term_;
  int32_t maxDistance_;
  EditDistanceCosts costs_;
  // The candidate being built; automaton words are at most 254 units.
  std::array<WChar, kMaxAutomatonWordUnits + 1> candidate_{};
  WString word_;
  bool backtracking_ = false;
  std::vector<Entry> stack_;
  // Per candidate length minus one: when `onlyListed`, a candidate ending in
  // a unit not listed is out of reach in every row and fails the prefix
  // bound, so the walk passes over it without a column. Every unit that the
  // term does not hold in a row in reach gives one and the same column, so
  // either all of them may reach or none; the listed units (ascending) are
  // the term's units in those rows.
  static constexpr size_t kMostListedUnits = 16;
  struct UnitsInReach {
    bool onlyListed = false;
    size_t count = 0;
    std::array<WChar, kMostListedUnits> units{};
  };
  std::array<UnitsInReach, kMaxAutomatonWordUnits + 1> unitsInReach_{};
  // Column-major: column j (candidate prefix length) holds rows_ cells, row i
  // standing for the term's first i units.
  size_t rows_ = 0;
  // Rows either side of the diagonal that a column computes (see above).
  int32_t reach_ = 0;
  std::vector<int32_t> table_;
};

}  // namespace Toveld
