// DimensionTable: the dimensions of a collection's attribute registry: the
// dimension counter and names, the interned dimension values and the
// interned lists of dimension values.
//
// A dimension value is known by its number (from 1) and interned per
// dimension: texts that differ only in letter case or in runs of blanks
// (collapsed to one, none kept at either end) are one value; the text kept
// is the one interned first. An id list (a document's several values of
// one dimension) is known by a negative number, the bitwise complement of
// its index; its values are kept in ascending order.
//
// Thread-safe: one lock (the registry's dimensions lock, taken after its
// definitions lock and before its values lock) guards everything. The
// counter is also readable without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "runtime/Mutex.h"
#include "runtime/Text.h"

namespace Toveld {

class DimensionTable {
 public:
  struct StoredIdList {
    int32_t dimension = 0;
    IdList values;
  };
  struct Contents {
    int32_t dimensionCount = 0;
    std::vector<NumberedValueEntry> values;
    std::vector<StoredIdList> idLists;
  };

  // The highest dimension number given.
  int32_t DimensionCount() const { return count_.load(std::memory_order_acquire); }
  // Gives the next dimension number to `name` and returns it.
  int32_t AddDimension(const WString& name);
  // Makes `names` the dimensions 1, 2, ... and their number the counter.
  void SetDimensions(std::vector<WString> names);
  // The name of dimension `dimension`; empty for an unknown number.
  WString Name(int32_t dimension);

  int32_t ValueCount();
  // The number of the value `text` of `dimension`; `added` tells whether
  // it is new.
  int32_t InternValue(int32_t dimension, WStringView text, bool& added);
  // Value `number`; an empty entry for an unknown number.
  NumberedValueEntry Value(int32_t number);
  // The texts of every value of `dimension`, in number order.
  std::vector<WString> ValuesOf(int32_t dimension);

  // The negative number of the list of `count` value numbers of
  // `dimension`; `added` tells whether it is new.
  int32_t InternIdList(int32_t dimension, const int32_t* values, int32_t count, bool& added);
  // The values of list `list`; null for a number of 0 or more or unknown.
  IdList GetIdList(int32_t list);

  // The counter, the values and the lists.
  Contents Copy();
  // Replaces the values and the counter (the names are set apart, once
  // the definitions are known).
  void LoadValues(int32_t dimensionCount, std::vector<NumberedValueEntry> values);
  void LoadIdLists(std::vector<StoredIdList> lists);
  // Forgets every dimension, value and list.
  void Clear();

 private:
  using ValueKey = std::pair<int32_t, WString>;
  using ListKey = std::pair<int32_t, std::vector<int32_t>>;

  // The text as it is compared: lower-cased, blank runs collapsed, no
  // blank at either end.
  static WString NormalisedText(WStringView text);

  Mutex lock_;
  std::atomic<int32_t> count_{0};
  std::vector<WString> names_;
  std::vector<NumberedValueEntry> values_;
  std::map<ValueKey, int32_t> valueNumbers_;
  std::vector<StoredIdList> idLists_;
  std::map<ListKey, int32_t> listIndexes_;
};

}  // namespace Toveld
