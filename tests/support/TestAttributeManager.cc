/*
 * Keeps definitions, dimension names, interned values and id lists in vectors and hands out
 * numbers computed from places in them; sort keys come from a counter instead. Dimension names,
 * numbered values and id lists are only appended, so their numbers stay valid for the manager's
 * life, while the slot of a released interned value can be taken again. Both adding calls go
 * through Define. Methods that use this state lock the one non-recursive mutex themselves, so none
 * may call another while holding it; Lookup and RankOf take no lock and rely on their caller's.
 */
#include "tests/support/TestAttributeManager.h"

#include <algorithm>

#include "index/format/AttributeName2Integer.h"

namespace Toveld {

std::vector<Ref<AttributeDefinition>>::iterator TestAttributeManager::Lookup(WStringView lowerName) {
  return std::find_if(attributes_.begin(), attributes_.end(),
                      [&](const Ref<AttributeDefinition>& definition) { return definition->name == lowerName; });
}

Ref<AttributeDefinition> TestAttributeManager::Define(WStringView name, const Options& options) {
  std::lock_guard lock(mutex_);
  const WString lower = ToLower(name);
  auto place = Lookup(lower);
  Ref<AttributeDefinition> d = MakeRef<AttributeDefinition>();
  d->name = lower;
  d->searchName = lower;
  d->type = options.type;
  d->returnedWithResults = options.returnedWithResults;
  d->sortable = options.sortable;
  d->tokenized = options.tokenized;
  d->searchable = options.searchable;
  if (!options.owner.empty()) d->owners.push_back(options.owner);
  // A redefinition keeps the dimension number it had, even when the new options no longer ask for
  // one, so the name is not entered in the dimension list a second time.
  if (place != attributes_.end()) d->dimension = (*place)->dimension;
  if (options.dimension && d->dimension == 0) {
    dimensions_.push_back(lower);
    d->dimension = static_cast<int32_t>(dimensions_.size());
  }
  if (options.sortable) {
    // Each sortable definition draws the next number, a redefinition included. The third draw
    // gives 2, or 0x102 for a string attribute; the mask keeps the counter out of the string bit.
    d->sortKey = static_cast<uint16_t>((sortKeys_++ & 0xFF) | (options.type == kAttributeString ? 0x100 : 0));
  }
  // Replacing the pointer keeps the attribute's place in the listing order and leaves the old
  // definition object unchanged for whoever still holds it.
  if (place != attributes_.end()) {
    *place = d;
  } else {
    attributes_.push_back(d);
  }
  return d;
}

// On a fresh manager the two times draw sort keys 0 and 1, so attributes that a test defines
// afterwards start at 2.
void TestAttributeManager::DefineReserved() {
  Define(u"__title", {});
  Define(u"__url", {.searchable = true});
  const Options time{.type = kAttributeTime, .sortable = true};
  Define(u"__inserted", time);
  Define(u"__modified", time);
}

uint16_t TestAttributeManager::SortKeyOf(WStringView name) {
  std::lock_guard lock(mutex_);
  auto place = Lookup(ToLower(name));
  // The 0 for an unknown name is also a valid first sort key, so callers must know that the
  // attribute exists.
  return place != attributes_.end() ? (*place)->sortKey : 0;
}

int32_t TestAttributeManager::UseCount(int32_t value) {
  std::lock_guard lock(mutex_);
  if (value < 0 || static_cast<size_t>(value) >= values_.size()) return 0;
  return values_[static_cast<size_t>(value)].uses;
}

bool TestAttributeManager::FindField(WStringView, int32_t& field) {
  field = 0;
  return false;
}

bool TestAttributeManager::FindAttribute(WStringView name, Ref<AttributeDefinition>& definition) {
  std::lock_guard lock(mutex_);
  auto place = Lookup(ToLower(name));
  if (place == attributes_.end()) return false;
  definition = *place;
  return true;
}

void TestAttributeManager::AddAttribute(WStringView name, int32_t type, WStringView owner) {
  Define(name, {.type = type, .owner = WString(owner)});
}

// The search name is ignored, since Define uses the lowercased name for both, and the attribute is
// made searchable whatever the other arguments say.
void TestAttributeManager::AddAttributeExclusive(WStringView name, WStringView, bool returnedWithResults,
                                                 bool sortable, bool tokenized, int32_t type, bool isDimension,
                                                 WStringView owner) {
  Define(name, {.type = type,
                .returnedWithResults = returnedWithResults,
                .sortable = sortable,
                .tokenized = tokenized,
                .searchable = true,
                .dimension = isDimension,
                .owner = WString(owner)});
}

void TestAttributeManager::RemoveAttribute(WStringView name, WStringView) {
  std::lock_guard lock(mutex_);
  auto place = Lookup(ToLower(name));
  if (place != attributes_.end()) attributes_.erase(place);
}

void TestAttributeManager::RemoveOwnerAttributes(WStringView owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(attributes_, [&](const Ref<AttributeDefinition>& definition) {
    return std::find(definition->owners.begin(), definition->owners.end(), owner) != definition->owners.end();
  });
}

uint16_t TestAttributeManager::GetAttributeId(WStringView name) {
  std::lock_guard lock(mutex_);
  auto place = Lookup(name);
  return place != attributes_.end() && (*place)->sortable ? (*place)->sortKey : kNoAttributeId;
}

int32_t TestAttributeManager::GetSortKeyCount() {
  std::lock_guard lock(mutex_);
  return sortKeys_ & 0xFF;
}

void TestAttributeManager::WriteDefinitions(AttributeName2Integer& table) {
  std::lock_guard lock(mutex_);
  for (const Ref<AttributeDefinition>& definition : attributes_) {
    if (definition->returnedWithResults) table.Add(definition->name, definition->type);
  }
}

void TestAttributeManager::ListNames(std::vector<WString>& names) {
  std::lock_guard lock(mutex_);
  names.clear();
  for (const Ref<AttributeDefinition>& definition : attributes_) {
    if (definition->sortable) names.push_back(definition->name);
  }
}

void TestAttributeManager::ListSorted(std::map<WString, uint16_t>& sorted) {
  std::lock_guard lock(mutex_);
  sorted.clear();
  for (const Ref<AttributeDefinition>& definition : attributes_) {
    if (definition->sortable) sorted[definition->name] = definition->sortKey;
  }
}

int32_t TestAttributeManager::InternValue(WStringView value) {
  std::lock_guard lock(mutex_);
  // A text in use occurs in one slot only, so a match just gains a use. Otherwise the lowest
  // released slot is overwritten before the list grows. With a (1 use), b (0) and c (1), interning
  // c returns 2 and raises its uses to 2, while interning d takes over slot 1.
  int32_t free = -1;
  for (size_t i = 0; i < values_.size(); ++i) {
    if (values_[i].uses > 0 && values_[i].text == value) {
      ++values_[i].uses;
      return static_cast<int32_t>(i);
    }
    if (values_[i].uses == 0 && free < 0) free = static_cast<int32_t>(i);
  }
  if (free < 0) {
    free = static_cast<int32_t>(values_.size());
    values_.emplace_back();
  }
  values_[static_cast<size_t>(free)] = Value{WString(value), 1};
  return free;
}

void TestAttributeManager::ReleaseValue(int32_t value, bool) {
  std::lock_guard lock(mutex_);
  if (value < 0 || static_cast<size_t>(value) >= values_.size()) return;
  Value& entry = values_[static_cast<size_t>(value)];
  // The text stays until the slot is taken again. Stopping at 0 matters: a negative count would
  // match neither test in InternValue, and the slot would be lost for reuse.
  entry.uses = std::max(0, entry.uses - 1);
}

int32_t TestAttributeManager::RankOf(const WString& text) {
  int32_t rank = 0;
  for (const Value& other : values_) {
    if (other.uses > 0 && other.text < text) ++rank;
  }
  return rank;
}

int32_t TestAttributeManager::GetValueRank(int32_t value) {
  std::lock_guard lock(mutex_);
  if (value < 0 || static_cast<size_t>(value) >= values_.size()) return 0;
  return RankOf(values_[static_cast<size_t>(value)].text);
}

bool TestAttributeManager::FindValueRank(WStringView value, int32_t& rank) {
  std::lock_guard lock(mutex_);
  const WString text(value);
  // The rank is set even when the text is not in use, and then tells where it would sort: with a
  // and c in use, b gives rank 1 and false.
  rank = RankOf(text);
  return std::any_of(values_.begin(), values_.end(),
                     [&](const Value& entry) { return entry.uses > 0 && entry.text == text; });
}

int32_t TestAttributeManager::GetDimensionCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(dimensions_.size());
}

WString TestAttributeManager::GetDimensionName(int32_t dimension) {
  std::lock_guard lock(mutex_);
  if (dimension < 1 || static_cast<size_t>(dimension) > dimensions_.size()) return WString();
  return dimensions_[static_cast<size_t>(dimension - 1)];
}

int32_t TestAttributeManager::GetNumberedValueCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(numberedValues_.size());
}

NumberedValueEntry TestAttributeManager::GetNumberedValueEntry(int32_t value) {
  std::lock_guard lock(mutex_);
  if (value < 1 || static_cast<size_t>(value) > numberedValues_.size()) return NumberedValueEntry();
  return numberedValues_[static_cast<size_t>(value - 1)];
}

int32_t TestAttributeManager::InternNumberedValue(int32_t dimension, WStringView value) {
  std::lock_guard lock(mutex_);
  // Numbers start at 1, one above the entry's place in the vector. The map and the vector must
  // grow together, since GetNumberedValueEntry finds the entry from the number alone.
  auto [it, added] =
      numberedIndex_.try_emplace({dimension, WString(value)}, static_cast<int32_t>(numberedValues_.size()) + 1);
  if (added) numberedValues_.push_back({WString(value), dimension});
  return it->second;
}

int32_t TestAttributeManager::InternIdList(int32_t dimension, const int32_t* values, int32_t count) {
  std::lock_guard lock(mutex_);
  std::vector<int32_t> sorted(values, values + std::max(count, 0));
  std::sort(sorted.begin(), sorted.end());
  // Sorting first makes {5, 3} and {3, 5} the same list; duplicates are kept, and each dimension
  // numbers its lists separately from equal ones elsewhere. The complement makes every list number
  // negative: the first list gets -1, the second -2. The key holds its own copy, so the vector can
  // be moved afterwards.
  auto [it, added] = idListIndex_.try_emplace({dimension, sorted}, ~static_cast<int32_t>(idLists_.size()));
  if (added) idLists_.push_back(std::make_shared<const std::vector<int32_t>>(std::move(sorted)));
  return it->second;
}

IdList TestAttributeManager::GetIdList(int32_t list) {
  std::lock_guard lock(mutex_);
  if (list >= 0) return nullptr;
  // Undoes the complement: -2 becomes place 1.
  const size_t index = static_cast<size_t>(~list);
  return index < idLists_.size() ? idLists_[index] : nullptr;
}

}  // namespace Toveld
