/*
 * Translates sort values and dimension values numbered by one attribute registry into the numbers
 * of another. The constructor matches sort columns and dimensions by name and copies the source's
 * tables, so the later calls read the source's side from that copy. Translation goes through the
 * text: a source number is looked up in the copy and its text is interned in the target, which can
 * therefore gain entries. What has no counterpart in the target becomes kNoSortValue or 0.
 */
#include "collections/settings/CollectionValueTranslation.h"

#include <algorithm>

#include "index/format/SortedAttributeNames.h"
#include "runtime/Format.h"

namespace Toveld {
namespace {

// The high byte of a sort word marks interned sort values.
bool IsInterned(uint16_t sortWord) { return (sortWord & 0xFF00) != 0; }

}  // namespace

CollectionValueTranslation::CollectionValueTranslation(AttributeRegistry& source, AttributeRegistry& target)
    : target_(target) {
  std::map<WString, uint16_t> sorted;
  source.ListSorted(sorted);
  for (const auto& [name, word] : sorted) sortColumns_[name].sourceInterned = IsInterned(word);
  target.ListSorted(sorted);
  for (const auto& [name, word] : sorted) {
    SortColumn& column = sortColumns_[name];
    // Set only in this second pass: a column that the source alone sorts by is still found, but
    // its values become kNoSortValue.
    column.targetSorts = true;
    column.targetInterned = IsInterned(word);
  }

  AttributeRegistry::Tables tables = source.CopyTables();
  sourceValues_ = std::move(tables.values);
  sourceDimensions_ = std::move(tables.dimensions);
  // Dimensions count from 1, so slot 0 is unused; a slot left at 0 marks a dimension the target
  // lacks.
  targetDimensions_.assign(static_cast<size_t>(sourceDimensions_.dimensionCount) + 1, 0);
  for (int32_t k = 1; k <= sourceDimensions_.dimensionCount; ++k) {
    Ref<AttributeDefinition> definition;
    if (target.FindAttribute(source.GetDimensionName(k), definition))
      targetDimensions_[static_cast<size_t>(k)] = definition->dimension;
  }
  dimensionCount_ = target.GetDimensionCount();
}

int32_t CollectionValueTranslation::TranslateSortValue(WStringView column, int32_t value) {
  if (value == kNoSortValue) return value;
  const auto found = sortColumns_.find(column);
  if (found == sortColumns_.end() || !found->second.targetSorts) return kNoSortValue;
  const SortColumn& form = found->second;
  const WString* text = nullptr;
  if (form.sourceInterned) {
    if (value < 0 || static_cast<size_t>(value) >= sourceValues_.size()) return kNoSortValue;
    const AttributeValueTable::Entry& entry = sourceValues_[static_cast<size_t>(value)];
    // An entry without uses is stored without a text, so there is nothing to intern.
    if (entry.uses == 0) return kNoSortValue;
    text = &entry.text;
  }
  // A plain number going into an interned column is interned as its decimal text, 42 as "42"; the
  // reverse case parses the text.
  if (form.targetInterned) return target_.InternValue(text != nullptr ? *text : FormatWide(u"%d", value));
  return text != nullptr ? ParseInt32(*text) : value;
}

void CollectionValueTranslation::TranslateDimensionRow(std::span<const int32_t> source, std::span<int32_t> row) {
  std::fill(row.begin(), row.end(), 0);
  for (size_t k = 1; k <= source.size() && k < targetDimensions_.size(); ++k) {
    const int32_t targetDimension = targetDimensions_[k];
    // Also skips a dimension past the end of the row: with a row of 3, target dimension 4 is
    // dropped.
    if (targetDimension < 1 || static_cast<size_t>(targetDimension) > row.size()) continue;
    row[static_cast<size_t>(targetDimension - 1)] =
        TranslateDimensionValue(static_cast<int32_t>(k), targetDimension, source[k - 1]);
  }
}

int32_t CollectionValueTranslation::TranslateDimensionValue(int32_t dimension, int32_t targetDimension,
                                                            int32_t value) {
  if (value > 0) return TranslateNumberedValue(targetDimension, value);
  if (value == 0) return 0;
  // An id list: the bitwise complement of its index.
  const size_t index = static_cast<size_t>(~value);
  // -1 gives index 0, -3 index 2.
  if (index >= sourceDimensions_.idLists.size()) return 0;
  const DimensionTable::StoredIdList& list = sourceDimensions_.idLists[index];
  if (list.dimension != dimension || !list.values) return 0;
  std::vector<int32_t> values;
  for (int32_t member : *list.values) {
    const int32_t translated = TranslateNumberedValue(targetDimension, member);
    if (translated > 0) values.push_back(translated);
  }
  // Target numbers need not keep the source's order: members 2 and 5 may become 9 and 4, and id
  // lists hold their numbers ascending.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (values.empty()) return 0;
  // A single remaining value is stored as its plain number, not as a list.
  if (values.size() == 1) return values.front();
  return target_.InternIdList(targetDimension, values.data(), static_cast<int32_t>(values.size()));
}

int32_t CollectionValueTranslation::TranslateNumberedValue(int32_t targetDimension, int32_t value) {
  // Row values and id list members share this cache, so a repeated number is interned once.
  const auto known = numberedValues_.find(value);
  if (known != numberedValues_.end()) return known->second;
  if (value < 1 || static_cast<size_t>(value) > sourceDimensions_.values.size()) return 0;
  const WString& text = sourceDimensions_.values[static_cast<size_t>(value - 1)].text;
  const int32_t translated = target_.InternNumberedValue(targetDimension, text);
  numberedValues_.emplace(value, translated);
  return translated;
}

}  // namespace Toveld
