// DimensionCounts: what one search's dimension counting reads and fills: the
// caller's value table, the per-dimension value lists of the result and its
// document count.
//
// The table holds one 16-bit entry per dimension and value number: entry
// d x valuesPerDimension + v - 1 for dimension index d (from 0) and value v
// (1 to valuesPerDimension):
//   0       the value is not listed yet;
//   0xFFFF  the value is selected: it is neither listed nor counted;
//   other   the value is listed at that 1-based place of topicsResults[d].
// The caller sizes the table by the collection's counts at search time and
// passes valuesPerDimension with it, so dimension data made while the
// collection had fewer values still finds each value's entry. A value the
// table has no entry for (a number outside 1..valuesPerDimension, a
// dimension beyond the table or the result's lists) is not listed: nothing
// is written outside the caller's table and lists.
//
// Used by one thread at a time: callers that feed one result from several
// indexes serialise those calls.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "index/TopicInformation.h"

namespace Toveld {

class DimensionCounts {
 public:
  static constexpr uint16_t kSelected = 0xFFFF;
  // The last place an entry can record; a dimension whose list is that long
  // lists no further value.
  static constexpr uint16_t kLastPlace = 0xFFFE;

  // Borrows all three; they must outlive the object.
  DimensionCounts(std::span<uint16_t> table, int32_t valuesPerDimension, int32_t& numberOfResults,
                  std::vector<std::vector<TopicInformation>>& topicsResults)
      : table_(table),
        valuesPerDimension_(valuesPerDimension),
        numberOfResults_(numberOfResults),
        topicsResults_(topicsResults) {}

  void AddResults(int32_t documents) { numberOfResults_ += documents; }
  // Lists what a dimension row holds in dimension index `dimension` for
  // `documents` documents: nothing for 0, the value itself for a positive
  // value number, each value of the set for a negative id-list number (in
  // the list's order). A value not listed yet is appended to
  // topicsResults[dimension] with its text from the manager; a listed one
  // has its count raised.
  void ListRowValue(AttributeAndFieldManager& manager, int32_t dimension, int32_t rowValue, int32_t documents);

 private:
  void ListValue(AttributeAndFieldManager& manager, int32_t dimension, int32_t value, int32_t documents);

  std::span<uint16_t> table_;
  int32_t valuesPerDimension_;
  int32_t& numberOfResults_;
  std::vector<std::vector<TopicInformation>>& topicsResults_;
};

}  // namespace Toveld
