// MatchBounds: what is known, before a query stream is walked, of the
// number of documents it yields, from the document frequencies of the terms
// it is made of.
//
// A term's document frequency counts the deleted documents that still wait
// for a merge, which its stream never yields: `least` is a count the stream
// reaches but for deleted documents (over an index with D of them it yields
// at least least - D), `most` a count it never passes. An or yields at
// least what its largest operand must and at most what all of them may
// together; an and (or a phrase) at most what its smallest operand may, an
// and-not what its first operand may, and below them nothing is known. A
// stream that no rule covers is Unknown.
//
// A value; any thread.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

namespace Toveld {

struct MatchBounds {
  int64_t least = 0;
  int64_t most = std::numeric_limits<int64_t>::max();

  // Nothing known: from none to any number.
  static MatchBounds Unknown() { return {}; }
  // The postings of a term that `documentFrequency` documents hold.
  static MatchBounds Term(int32_t documentFrequency);
  // The documents of any of `operands`.
  static MatchBounds AnyOf(std::span<const MatchBounds> operands);
  // The documents of every one of `operands` (none for no operand).
  static MatchBounds AllOf(std::span<const MatchBounds> operands);
  // The documents of the first of `operands` that the others do not hold.
  static MatchBounds FirstWithoutOthers(std::span<const MatchBounds> operands);
};

}  // namespace Toveld
