#include "tests/support/TestAttributeManager.h"

#include <algorithm>

#include "index/format/AttributeName2Integer.h"

namespace Toveld {

TestAttributeManager::Defined* TestAttributeManager::Lookup(WStringView lowerName) {
  for (Defined& defined : attributes_) {
    if (defined.definition->name == lowerName) return &defined;
  }
  return nullptr;
}

Ref<AttributeDefinition> TestAttributeManager::Define(WStringView name, const Options& options) {
  std::lock_guard lock(mutex_);
  const WString lower = ToLower(name);
  Defined* defined = Lookup(lower);
  if (defined == nullptr) {
    defined = &attributes_.emplace_back();
    defined->definition = MakeRef<AttributeDefinition>();
    defined->definition->name = lower;
  }
  AttributeDefinition& d = *defined->definition;
  d.type = options.type;
  d.returnedWithResults = options.returnedWithResults;
  d.sortable = options.sortable;
  d.tokenized = options.tokenized;
  d.indexed = options.indexed;
  if (options.dimension && d.dimension == 0) {
    dimensions_.push_back(lower);
    d.dimension = static_cast<int32_t>(dimensions_.size());
  }
  if (options.sortable) {
    defined->sortKey = static_cast<uint16_t>((sortKeys_++ & 0xFF) | (options.type == kAttributeString ? 0x100 : 0));
  }
  return defined->definition;
}

void TestAttributeManager::DefineReserved() {
  Define(u"__title", {});
  Define(u"__url", {.indexed = true});
  const Options time{.type = kAttributeTime, .sortable = true};
  Define(u"__inserted", time);
  Define(u"__modified", time);
}

uint16_t TestAttributeManager::SortKeyOf(WStringView name) {
  std::lock_guard lock(mutex_);
  Defined* defined = Lookup(ToLower(name));
  return defined != nullptr ? defined->sortKey : 0;
}

int32_t TestAttributeManager::UseCount(int32_t value) {
  std::lock_guard lock(mutex_);
  if (value < 0 || static_cast<size_t>(value) >= values_.size()) return 0;
  return values_[static_cast<size_t>(value)].uses;
}

bool TestAttributeManager::FindAttribute(WStringView name, Ref<AttributeDefinition>& definition) {
  std::lock_guard lock(mutex_);
  Defined* defined = Lookup(ToLower(name));
  if (defined == nullptr) return false;
  definition = defined->definition;
  return true;
}

uint16_t TestAttributeManager::GetAttributeId(WStringView name) {
  std::lock_guard lock(mutex_);
  Defined* defined = Lookup(name);
  return defined != nullptr && defined->definition->sortable ? defined->sortKey : kNoAttributeId;
}

void TestAttributeManager::WriteDefinitions(AttributeName2Integer& table) {
  std::lock_guard lock(mutex_);
  for (const Defined& defined : attributes_) {
    if (defined.definition->returnedWithResults) table.Add(defined.definition->name, defined.definition->type);
  }
}

void TestAttributeManager::ListNames(std::vector<WString>& names) {
  std::lock_guard lock(mutex_);
  names.clear();
  for (const Defined& defined : attributes_) {
    if (defined.definition->sortable) names.push_back(defined.definition->name);
  }
}

void TestAttributeManager::ListSorted(std::map<WString, uint16_t>& sorted) {
  std::lock_guard lock(mutex_);
  sorted.clear();
  for (const Defined& defined : attributes_) {
    if (defined.definition->sortable) sorted[defined.definition->name] = defined.sortKey;
  }
}

int32_t TestAttributeManager::InternValue(WStringView value) {
  std::lock_guard lock(mutex_);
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

void TestAttributeManager::ReleaseValue(int32_t value, int32_t count) {
  std::lock_guard lock(mutex_);
  if (value < 0 || static_cast<size_t>(value) >= values_.size()) return;
  Value& entry = values_[static_cast<size_t>(value)];
  entry.uses = std::max(0, entry.uses - count);
}

int32_t TestAttributeManager::RankOf(const WString& text) {
  int32_t rank = 0;
  for (const Value& other : values_) {
    if (other.uses > 0 && other.text < text) ++rank;
  }
  return rank;
}

int32_t TestAttributeManager::GetAttributeAt(int32_t value) {
  std::lock_guard lock(mutex_);
  if (value < 0 || static_cast<size_t>(value) >= values_.size()) return 0;
  return RankOf(values_[static_cast<size_t>(value)].text);
}

int32_t TestAttributeManager::GetDimensionCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int32_t>(dimensions_.size());
}

WString TestAttributeManager::GetValueEntry(int32_t dimension) {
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
  auto [it, added] =
      numberedIndex_.try_emplace({dimension, WString(value)}, static_cast<int32_t>(numberedValues_.size()) + 1);
  if (added) numberedValues_.push_back({WString(value), dimension});
  return it->second;
}

int32_t TestAttributeManager::InternIdList(int32_t dimension, const int32_t* values, int32_t count) {
  std::lock_guard lock(mutex_);
  std::vector<int32_t> sorted(values, values + std::max(count, 0));
  std::sort(sorted.begin(), sorted.end());
  auto [it, added] = idListIndex_.try_emplace({dimension, sorted}, ~static_cast<int32_t>(idLists_.size()));
  if (added) idLists_.push_back(std::make_shared<const std::vector<int32_t>>(std::move(sorted)));
  return it->second;
}

IdList TestAttributeManager::GetIdList(int32_t list) {
  std::lock_guard lock(mutex_);
  if (list >= 0) return nullptr;
  const size_t index = static_cast<size_t>(~list);
  return index < idLists_.size() ? idLists_[index] : nullptr;
}

}  // namespace Toveld
