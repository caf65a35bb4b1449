// ValueNumberTranslation: how a merge rewrites the collection-specific
// numbers that a source segment holds when the new segment is to belong to
// another collection.
//
// Sort values of string attributes are interned value numbers, and the
// values of dimension rows are dimension-value and id-list numbers of the
// attribute registry (AttributeAndFieldManager.h): both mean something only
// in the collection that interned them, and dimension columns are that
// collection's dimension numbers. Everything else a segment holds (terms,
// stored values, sort columns) is known by name or text and is copied as it
// is. A merge that is given a translation asks it for every sort value and
// every distinct dimension row it writes; a merge within one collection
// has none.
//
// Used by one merge on one thread; implementations may intern values in
// the receiving collection as they translate.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/Text.h"

namespace Toveld {

class ValueNumberTranslation {
 public:
  virtual ~ValueNumberTranslation() = default;

  // The value to write in the sort column named `column` (a sortable
  // attribute's name) for the source's `value`, once per document written;
  // kNoSortValue stays kNoSortValue.
  virtual int32_t TranslateSortValue(WStringView column, int32_t value) = 0;
  // The width of the new dimension rows; 0 writes no dimension files.
  virtual int32_t DimensionCount() = 0;
  // Fills `row` (DimensionCount() values, dimensions 1 on) from `source`,
  // the values of the source's dimensions 1 to source.size(); 0 is no
  // value.
  virtual void TranslateDimensionRow(std::span<const int32_t> source, std::span<int32_t> row) = 0;
};

}  // namespace Toveld
