// DimensionSelection: one search's dimension state: the selection text a
// request gives in `topicFilters`, scanned into the value table, the order
// of each dimension's value list, the index terms that restrict a ranked
// search, and the selected values that restrict a count without ranking.
//
// The selection text: groups separated by ';'; a group is a dimension
// attribute's name, '|', an order letter ('a'/'A' by value text, 'n'/'N'
// by document count), one separator unit, then value numbers separated by
// ':'. Values before any name belong to dimension 1. A segment (a name or
// a number) of kMaxSegmentLength units or more names nothing; a value
// number outside 1..V is skipped.
//
// Selecting raises (and the search ends) for a name that is no attribute
// (44), an attribute that is no dimension (56) and, with
// kErrorDimensionSelection, a dimension numbered beyond the collection's
// dimensions or kMaxDimensions, or more than kMaxSelectedValues distinct
// values of one dimension.
//
// The table (DimensionCounts.h) has one 16-bit entry per dimension and
// value number. A selected value's entry is DimensionCounts::kSelected:
// it is listed in `topicsSelected` with count 0 and counted nowhere.
//
// Used by the thread of one search; during the partition passes the table
// is written only under the search's dimension lock.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "index/IDimData.h"
#include "runtime/Text.h"
#include "search/records/SearchHost.h"
#include "search/records/SearchRecords.h"

namespace Toveld {

class DimensionSelection {
 public:
  // The dimensions a selection can name and order.
  static constexpr int32_t kMaxDimensions = 32;
  static constexpr size_t kMaxSegmentLength = 250;

  // An empty selection over `dimensions` dimensions of `values` values
  // (the collection's counts now): every entry 0, every list by text.
  DimensionSelection(int32_t dimensions, int32_t values);

  // The selection of a ranked or attribute-only search: gives `results`
  // one empty list per dimension in `topicsResults` and `topicsSelected`,
  // then lists each value of `text` in `topicsSelected` every time it is
  // named and adds its term, so that a value named twice is listed twice.
  // Raises as described above.
  void SelectForSearch(SearchHost& host, WStringView text, SearchResultSet& results);
  // The selection of a count without ranking: lists each value once in
  // `topicsSelected` (the lists given as above) and keeps every value named
  // in any group of the text, once, in increasing order per dimension.
  void SelectForCounting(SearchHost& host, WStringView text, SearchResultSet& results);

  std::span<uint16_t> Table() { return table_; }
  int32_t ValuesPerDimension() const { return values_; }
  // " .a.dim." + dimension name + "." + lower-cased value text, one per
  // value each time it is named (SelectForSearch).
  std::vector<WString>& Terms() { return terms_; }
  // The selected values per dimension index and how many (SelectForCounting).
  std::span<const SelectedValues> SelectedValueLists() const { return selected_; }
  std::span<const int32_t> SelectedCounts() const { return selectedCounts_; }

  // Sets every entry that is not selected back to 0 and empties every list
  // of `topicsResults`, for counting again.
  void ForgetCounts(SearchResultSet& results);
  // Sorts each list of `topicsResults` by its dimension's order: by value
  // text ascending (unit order), or by document count descending.
  void OrderResults(SearchResultSet& results) const;
  // Logs once at level 1 for each dimension whose list reached the table's
  // last place, past which values go uncounted.
  static void ReportFullLists(const SearchResultSet& results);

 private:
  enum Order : uint8_t { kByText = 0, kByCount = 1 };

  // Walks `text`, setting the order letters it names and calling
  // `onValue(d, v)` for each value v (1..V) of dimension d. Groups (';')
  // only separate the values.
  template <typename OnValue>
  void Scan(SearchHost& host, WStringView text, OnValue onValue);
  // The dimension number of the attribute named `name`, checked.
  int32_t DimensionOf(SearchHost& host, WStringView name) const;
  uint16_t& Entry(int32_t dimension, int32_t value);
  // Marks value `value` of `dimension` selected and keeps it in the
  // dimension's selected values; false when it already was. Raises when
  // the dimension already has kMaxSelectedValues distinct values.
  bool MarkSelected(AttributeAndFieldManager& manager, int32_t dimension, int32_t value);
  void GiveLists(SearchResultSet& results) const;

  int32_t dimensions_;
  int32_t values_;
  std::vector<uint16_t> table_;
  std::array<Order, kMaxDimensions> orders_{};
  std::vector<WString> terms_;
  std::vector<SelectedValues> selected_;
  std::vector<int32_t> selectedCounts_;
};

}  // namespace Toveld
