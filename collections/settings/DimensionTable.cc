/*
 * Interned content lives twice: vectors hold the values and id lists by number, and maps lead from
 * the content back to its number. Interning asks the map first and appends to the vector only for
 * a new key, which keeps the two in step; the load methods replace a vector and rebuild its map
 * from it. Value numbers run through all dimensions together, as index plus one. Each public
 * method defined here holds the lock while it touches this state.
 */
#include "collections/settings/DimensionTable.h"

#include <algorithm>
#include <memory>

namespace Toveld {

int32_t DimensionTable::AddDimension(const WString& name) {
  MutexGuard guard(lock_);
  names_.push_back(name);
  // The lock already orders the writers, so a relaxed read is enough; the release store pairs with
  // the acquire in DimensionCount, which reads without the lock.
  const int32_t dimension = count_.load(std::memory_order_relaxed) + 1;
  count_.store(dimension, std::memory_order_release);
  return dimension;
}

void DimensionTable::SetDimensions(std::vector<WString> names) {
  MutexGuard guard(lock_);
  names_ = std::move(names);
  count_.store(static_cast<int32_t>(names_.size()), std::memory_order_release);
}

WString DimensionTable::Name(int32_t dimension) {
  MutexGuard guard(lock_);
  if (dimension < 1 || static_cast<size_t>(dimension) > names_.size()) return WString();
  return names_[static_cast<size_t>(dimension - 1)];
}

int32_t DimensionTable::ValueCount() {
  MutexGuard guard(lock_);
  return static_cast<int32_t>(values_.size());
}

int32_t DimensionTable::InternValue(int32_t dimension, WStringView text, bool& added) {
  MutexGuard guard(lock_);
  // The dimension is part of the key, so equal texts in two dimensions get two numbers. The 0 is a
  // placeholder, replaced below once the value is appended: on an empty table " Red  Wine" is
  // keyed as "red wine" and becomes 1, and a later "RED WINE" of that dimension returns 1 with
  // `added` false.
  auto [place, isNew] = valueNumbers_.try_emplace({dimension, NormalisedText(text)}, 0);
  added = isNew;
  if (isNew) {
    values_.push_back({WString(text), dimension});
    place->second = static_cast<int32_t>(values_.size());
  }
  return place->second;
}

NumberedValueEntry DimensionTable::Value(int32_t number) {
  MutexGuard guard(lock_);
  if (number < 1 || static_cast<size_t>(number) > values_.size()) return NumberedValueEntry();
  return values_[static_cast<size_t>(number - 1)];
}

std::vector<WString> DimensionTable::ValuesOf(int32_t dimension) {
  MutexGuard guard(lock_);
  std::vector<WString> texts;
  for (const NumberedValueEntry& value : values_) {
    if (value.dimension == dimension) texts.push_back(value.text);
  }
  return texts;
}

int32_t DimensionTable::InternIdList(int32_t dimension, const int32_t* values, int32_t count, bool& added) {
  // A negative count is taken as an empty list. Sorting makes {7, 3} and {3, 7} one list; repeated
  // values stay, so {3, 3, 7} is another.
  std::vector<int32_t> sorted(values, values + std::max(count, 0));
  std::sort(sorted.begin(), sorted.end());
  MutexGuard guard(lock_);
  auto [place, isNew] = listIndexes_.try_emplace({dimension, sorted}, static_cast<int32_t>(idLists_.size()));
  added = isNew;
  if (isNew) idLists_.push_back({dimension, std::make_shared<const std::vector<int32_t>>(std::move(sorted))});
  // The first list, index 0, becomes -1 and the second -2, so a list number can never be mistaken
  // for a value number or for 0.
  return ~place->second;
}

IdList DimensionTable::GetIdList(int32_t list) {
  if (list >= 0) return nullptr;
  MutexGuard guard(lock_);
  const size_t index = static_cast<size_t>(~list);
  return index < idLists_.size() ? idLists_[index].values : nullptr;
}

DimensionTable::Contents DimensionTable::Copy() {
  MutexGuard guard(lock_);
  return Contents{count_.load(std::memory_order_relaxed), values_, idLists_};
}

void DimensionTable::LoadValues(int32_t dimensionCount, std::vector<NumberedValueEntry> values) {
  MutexGuard guard(lock_);
  count_.store(dimensionCount, std::memory_order_release);
  values_ = std::move(values);
  valueNumbers_.clear();
  for (size_t i = 0; i < values_.size(); ++i) {
    // When two loaded entries normalise to the same key, the first keeps it: interning returns the
    // lower number, while Value still finds both.
    valueNumbers_.try_emplace({values_[i].dimension, NormalisedText(values_[i].text)}, static_cast<int32_t>(i + 1));
  }
}

void DimensionTable::LoadIdLists(std::vector<StoredIdList> lists) {
  MutexGuard guard(lock_);
  idLists_ = std::move(lists);
  listIndexes_.clear();
  for (size_t i = 0; i < idLists_.size(); ++i) {
    // The loaded values become the key as they stand. They must not be null, and must be ascending
    // for InternIdList to find the list again.
    listIndexes_.try_emplace({idLists_[i].dimension, *idLists_[i].values}, static_cast<int32_t>(i));
  }
}

void DimensionTable::Clear() {
  MutexGuard guard(lock_);
  count_.store(0, std::memory_order_release);
  names_.clear();
  values_.clear();
  valueNumbers_.clear();
  idLists_.clear();
  listIndexes_.clear();
}

WString DimensionTable::NormalisedText(WStringView text) {
  WString normal;
  normal.reserve(text.size());
  bool blank = false;
  for (WChar c : text) {
    if (c == u' ') {
      // A blank is only remembered here and written before the next other character, which drops
      // trailing blanks; while `normal` is empty it is not even remembered, which drops leading
      // ones. Tabs and line ends count as ordinary characters.
      blank = !normal.empty();
      continue;
    }
    if (blank) normal.push_back(u' ');
    blank = false;
    normal.push_back(c);
  }
  ToLowerInPlace(normal);
  return normal;
}

}  // namespace Toveld
