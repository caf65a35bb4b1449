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

  Ref<const TermAutomaton> automaton_;
  WString term_;
  int32_t maxDistance_;
  EditDistanceCosts costs_;
  // The candidate being built; automaton words are at most 254 units.
  std::array<WChar, kMaxAutomatonWordUnits + 1> candidate_{};
  WString word_;
  bool backtracking_ = false;
  std::vector<Entry> stack_;
  // Column-major: column j (candidate prefix length) holds rows_ cells, row i
  // standing for the term's first i units.
  size_t rows_ = 0;
  std::vector<int32_t> table_;
};

}  // namespace Toveld
