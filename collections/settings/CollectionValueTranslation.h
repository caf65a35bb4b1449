// CollectionValueTranslation: the numbers of one collection's segments
// rewritten into another collection's attribute registry, for a merged copy
// of the first collection's documents that the second takes in
// (ValueNumberTranslation.h).
//
// Sort values: a column that the receiving collection sorts on is written
// in its form, through the value's text: an interned string value of the
// source becomes its text interned anew (one use per document, as an add
// would make), and when the two collections give the column different
// types the text is read as a number or the number interned as its decimal
// text, as the add path does with a document's value. A column the
// receiving collection does not sort on is written without values.
//
// Dimension rows: each source dimension goes to the receiving collection's
// dimension of the same attribute name, its values and id lists interned
// there by text; a source dimension whose attribute is no dimension of the
// receiver is dropped, and the rows have the receiver's width.
//
// Built after the receiver has the definitions it is to keep: the
// receiver's sort columns and dimensions are read once, at construction,
// as are the source's tables. Used by one merge on one thread; the
// registries themselves are thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "collections/settings/AttributeRegistry.h"
#include "index/merge/ValueNumberTranslation.h"
#include "runtime/Text.h"

namespace Toveld {

class CollectionValueTranslation final : public ValueNumberTranslation {
 public:
  // `source` is only read; `target` (borrowed, outlives the translation)
  // takes the interned values.
  CollectionValueTranslation(AttributeRegistry& source, AttributeRegistry& target);

  int32_t TranslateSortValue(WStringView column, int32_t value) override;
  int32_t DimensionCount() override { return dimensionCount_; }
  void TranslateDimensionRow(std::span<const int32_t> source, std::span<int32_t> row) override;

 private:
  // How one sort column is read and written: whether its values are
  // interned numbers in the source and in the target.
  struct SortColumn {
    bool sourceInterned = false;
    bool targetSorts = false;
    bool targetInterned = false;
  };

  // The source's dimension value `value` of source dimension `dimension`
  // as a value of target dimension `targetDimension`; 0 for an unknown
  // number.
  int32_t TranslateDimensionValue(int32_t dimension, int32_t targetDimension, int32_t value);
  // The target's number of source dimension value `value` (> 0); 0 when the
  // source has no such value.
  int32_t TranslateNumberedValue(int32_t targetDimension, int32_t value);

  AttributeRegistry& target_;
  std::map<WString, SortColumn, std::less<>> sortColumns_;
  // The source's interned values by entry number.
  std::vector<AttributeValueTable::Entry> sourceValues_;
  DimensionTable::Contents sourceDimensions_;
  // Source dimension k (from 1) -> target dimension, 0 for none.
  std::vector<int32_t> targetDimensions_;
  int32_t dimensionCount_ = 0;
  // Source dimension value -> target dimension value.
  std::map<int32_t, int32_t> numberedValues_;
};

}  // namespace Toveld
