/*
 * Keeps the attribute definitions of a collection together with its interned values and
 * dimensions. Definitions live in a map by lower-cased name and in a list that fixes their order,
 * both guarded by lock_; an entered record is not altered but replaced by a changed copy, so a
 * reference handed out stays consistent. Adding an attribute picks an outcome under the lock, then
 * FinishChange calls the host with the lock released. Interned values are tracked by two counters,
 * changes made and changes saved, which tell whether a number handed out is already stored.
 */
#include "collections/settings/AttributeRegistry.h"

#include <algorithm>

#include "index/format/AttributeName2Integer.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

// Both formats take the attribute name first and the owner second, the order in which FinishChange
// passes them.
constexpr const char* kSimpleRefusal = "Attribute %ls already exists and is not owned by %ls.  Not Added";
constexpr const char* kExclusiveRefusal =
    "Attribute %ls already exists and is not owned (or not exclusively owned) by %ls.  Not Added";

// Owners are compared exactly; unlike attribute names they are not lower-cased.
bool HasOwner(const AttributeDefinition& definition, WStringView owner) {
  return std::find(definition.owners.begin(), definition.owners.end(), owner) != definition.owners.end();
}

// The low byte is the running number and bit 8 marks a string attribute: counter 3 gives 0x103 for
// a string and 0x003 for another type.
uint16_t SortKey(int32_t counter, int32_t type) {
  return static_cast<uint16_t>((counter & 0xFF) | (type == kAttributeString ? 0x100 : 0));
}

}  // namespace

AttributeRegistry::AttributeRegistry(AttributeRegistryHost& host) : host_(host) {}

// Needs lock_ held and a name already lower-cased; gives null for an unknown name.
Ref<AttributeDefinition> AttributeRegistry::Lookup(WStringView lowerName) const {
  auto found = definitions_.find(lowerName);
  return found != definitions_.end() ? found->second : nullptr;
}

// Adds a definition or replaces the one of the same name, with lock_ held. A replacement keeps its
// place in order_, on which the numbering of sort keys and dimensions depends.
void AttributeRegistry::Enter(Ref<AttributeDefinition> definition) {
  auto [place, added] = definitions_.try_emplace(definition->name, definition);
  if (added) {
    order_.push_back(std::move(definition));
    return;
  }
  // Has to come before the map entry is overwritten, because that entry still supplies the old
  // reference to search for.
  std::replace(order_.begin(), order_.end(), place->second, definition);
  place->second = std::move(definition);
}

void AttributeRegistry::Erase(const WString& lowerName) {
  auto found = definitions_.find(lowerName);
  if (found == definitions_.end()) return;
  // Relies on both containers holding the same reference for a name; that is why Enter updates
  // them together.
  order_.erase(std::find(order_.begin(), order_.end(), found->second));
  definitions_.erase(found);
}

// Decides what an add means for an existing name. With equal properties the owner is added, or
// nothing happens if it is there already. With different properties only a sole owner may
// redefine: owners {a} and a caller a give Defined, owners {a, b} give Refused. For Defined
// nothing has changed yet; the caller builds and enters the new record.
AttributeRegistry::AddOutcome AttributeRegistry::AddOwner(const Ref<AttributeDefinition>& existing, bool matches,
                                                         WStringView owner) {
  const bool owned = HasOwner(*existing, owner);
  if (!matches) return owned && existing->owners.size() < 2 ? AddOutcome::Defined : AddOutcome::Refused;
  if (owned) return AddOutcome::Unchanged;
  Ref<AttributeDefinition> changed = MakeRef<AttributeDefinition>(*existing);
  changed->owners.emplace_back(owner);
  Enter(std::move(changed));
  return AddOutcome::OwnerAdded;
}

// Called after lock_ is released. A save that needs CopyTables, which takes lock_ itself, would
// otherwise meet a lock its own thread holds.
void AttributeRegistry::FinishChange(AddOutcome outcome, WStringView name, WStringView owner, const char* refusal) {
  switch (outcome) {
    case AddOutcome::Unchanged:
      return;
    case AddOutcome::Refused:
      if (LogSink* log = host_.GetLogSink()) log->Log(2, refusal, name, owner);
      return;
    case AddOutcome::OwnerAdded:
      host_.SaveSettings();
      return;
    case AddOutcome::Defined:
      try {
        host_.SaveSettings();
      } catch (...) {
        // The definition in memory has changed even if the save failed, so the index readers are
        // released on this path too before the error goes on.
        host_.ReleaseIndexReaders();
        throw;
      }
      host_.ReleaseIndexReaders();
      return;
  }
}

// Answers every name with no field and sets `field` to 0.
bool AttributeRegistry::FindField(WStringView, int32_t& field) {
  field = 0;
  return false;
}

// A miss is an ordinary answer here and leaves `definition` untouched, where GetAttribute raises
// an error.
bool AttributeRegistry::FindAttribute(WStringView name, Ref<AttributeDefinition>& definition) {
  const WString lower = ToLower(name);
  MutexGuard guard(lock_);
  Ref<AttributeDefinition> found = Lookup(lower);
  if (!found) return false;
  definition = std::move(found);
  return true;
}

void AttributeRegistry::AddAttribute(WStringView name, int32_t type, WStringView owner) {
  const WString lower = ToLower(name);
  AddOutcome outcome = AddOutcome::Defined;
  {
    MutexGuard guard(lock_);
    const Ref<AttributeDefinition> existing = Lookup(lower);
    if (existing) {
      const AttributeDefinition& d = *existing;
      // An attribute added this way is only returned with results, so an existing one matches only
      // if it has none of the other properties and the same type.
      const bool matches = d.returnedWithResults && !d.sortable && !d.tokenized && !d.searchable && d.type == type &&
                           d.dimension == 0;
      outcome = AddOwner(existing, matches, owner);
    }
    if (outcome == AddOutcome::Defined) {
      Ref<AttributeDefinition> defined = MakeRef<AttributeDefinition>();
      defined->name = lower;
      // A redefinition by the sole owner keeps the search name and the owners; only a new name
      // starts with its own name and the one caller.
      defined->searchName = existing ? existing->searchName : lower;
      defined->owners = existing ? existing->owners : std::vector<WString>{WString(owner)};
      defined->returnedWithResults = true;
      defined->type = type;
      Enter(std::move(defined));
    }
  }
  FinishChange(outcome, lower, owner, kSimpleRefusal);
}

void AttributeRegistry::AddAttributeExclusive(WStringView name, WStringView searchName, bool returnedWithResults,
                                              bool sortable, bool tokenized, int32_t type, bool isDimension,
                                              WStringView owner) {
  const WString lower = ToLower(name);
  // An empty search name means that the attribute is searched under its own name.
  const WString search = searchName.empty() ? lower : ToLower(searchName);
  AddOutcome outcome = AddOutcome::Defined;
  {
    MutexGuard guard(lock_);
    const Ref<AttributeDefinition> existing = Lookup(lower);
    if (existing) {
      const AttributeDefinition& d = *existing;
      // Dimensions are compared by whether there is one, not by number, since the caller does not
      // choose the number.
      const bool matches = d.returnedWithResults == returnedWithResults && d.sortable == sortable &&
                           d.tokenized == tokenized && d.type == type && (d.dimension != 0) == isDimension &&
                           d.searchable && d.searchName == search;
      outcome = AddOwner(existing, matches, owner);
    }
    if (outcome == AddOutcome::Defined) {
      // Refused before anything changes: a segment has no column for more.
      const int32_t keys = sortKeyCount_.load(std::memory_order_relaxed);
      if (sortable && keys >= kMaxSortKeys) throw ServerRuntimeError(kErrorTooManySortableAttributes, keys + 1, kMaxSortKeys);
      const int32_t dimensions = dimensions_.DimensionCount();
      if (isDimension && dimensions >= kMaxDimensions) {
        throw ServerRuntimeError(kErrorTooManyDimensions, dimensions + 1, kMaxDimensions);
      }
      Ref<AttributeDefinition> defined = MakeRef<AttributeDefinition>();
      defined->name = lower;
      defined->searchName = search;
      defined->owners = existing ? existing->owners : std::vector<WString>{WString(owner)};
      defined->returnedWithResults = returnedWithResults;
      defined->sortable = sortable;
      defined->tokenized = tokenized;
      defined->type = type;
      defined->searchable = true;
      // Done only after both limits have been checked, so a refusal leaves the dimension table as
      // it was.
      if (isDimension) defined->dimension = dimensions_.AddDimension(lower);
      if (sortable) {
        defined->sortKey = SortKey(keys, type);
        sortKeyCount_.store(keys + 1, std::memory_order_relaxed);
      }
      Enter(std::move(defined));
    }
  }
  FinishChange(outcome, lower, owner, kExclusiveRefusal);
}

void AttributeRegistry::RemoveAttribute(WStringView name, WStringView owner) {
  const WString lower = ToLower(name);
  {
    MutexGuard guard(lock_);
    const Ref<AttributeDefinition> existing = Lookup(lower);
    // An unknown name, or an owner that does not hold the attribute, is passed over silently.
    if (!existing || !HasOwner(*existing, owner)) return;
    // Others still own the attribute, so only this owner is taken off and the definition stays,
    // with its sort key and dimension.
    if (existing->owners.size() > 1) {
      Ref<AttributeDefinition> changed = MakeRef<AttributeDefinition>(*existing);
      std::erase(changed->owners, owner);
      Enter(std::move(changed));
      return;
    }
    Erase(lower);
    // `existing` keeps the erased record alive, so its properties can still be asked. Renumbering
    // closes the gap: of the keys 0, 1 and 2, removing 1 turns 2 into 1.
    if (existing->sortable) NumberSortKeysHeld();
    if (existing->dimension != 0) NumberDimensionsHeld();
  }
  FinishChange(AddOutcome::Defined, lower, owner, nullptr);
}

void AttributeRegistry::RemoveOwnerAttributes(WStringView owner) {
  MutexGuard guard(lock_);
  // Walks a copy, since Erase and Enter change order_ during the loop. The copy also keeps each
  // record alive while its own name is passed to Erase.
  const std::vector<Ref<AttributeDefinition>> order = order_;
  for (const Ref<AttributeDefinition>& definition : order) {
    if (!HasOwner(*definition, owner)) continue;
    if (definition->owners.size() == 1) {
      Erase(definition->name);
      continue;
    }
    Ref<AttributeDefinition> changed = MakeRef<AttributeDefinition>(*definition);
    std::erase(changed->owners, owner);
    Enter(std::move(changed));
  }
  NumberSortKeysHeld();
}

void AttributeRegistry::WriteDefinitions(AttributeName2Integer& table) {
  MutexGuard guard(lock_);
  for (const Ref<AttributeDefinition>& definition : order_) {
    if (definition->returnedWithResults) table.Add(definition->name, definition->type);
  }
}

// Lists the sortable attributes only, in the order of the definitions.
void AttributeRegistry::ListNames(std::vector<WString>& names) {
  MutexGuard guard(lock_);
  names.clear();
  for (const Ref<AttributeDefinition>& definition : order_) {
    if (definition->sortable) names.push_back(definition->name);
  }
}

// Maps the names of the sortable attributes to their sort keys; the others are left out.
void AttributeRegistry::ListSorted(std::map<WString, uint16_t>& sorted) {
  MutexGuard guard(lock_);
  sorted.clear();
  for (const Ref<AttributeDefinition>& definition : order_) {
    if (definition->sortable) sorted[definition->name] = definition->sortKey;
  }
}

// A known attribute that is not sortable gets the same answer as an unknown one, kNoAttributeId.
uint16_t AttributeRegistry::GetAttributeId(WStringView name) {
  const WString lower = ToLower(name);
  MutexGuard guard(lock_);
  const Ref<AttributeDefinition> definition = Lookup(lower);
  return definition && definition->sortable ? definition->sortKey : kNoAttributeId;
}

// Read without lock_, which is why the count is atomic. The mask matches the low byte of a sort
// key.
int32_t AttributeRegistry::GetSortKeyCount() { return sortKeyCount_.load(std::memory_order_relaxed) & 0xFF; }

// Only a value new to the table counts as a change. The number returned may not be stored yet;
// MakeValuesDurable sees to that.
int32_t AttributeRegistry::InternValue(WStringView value) {
  bool added = false;
  const int32_t number = values_.Intern(value, added);
  if (added) CountValueChange();
  return number;
}

void AttributeRegistry::ReleaseValue(int32_t value, bool save) {
  // Release comes first in the condition, so the value is released even when `save` is false; only
  // the counting and saving are then left out.
  if (!values_.Release(value) || !save) return;
  CountValueChange();
  host_.SaveInternedValues();
}

// Returns once the changes counted at its start are saved. With 7 changes and 5 saved it asks for
// a save; if another thread brings the changes to 8 meanwhile, reaching 7 is still enough.
void AttributeRegistry::MakeValuesDurable() {
  const uint64_t changes = valueChanges_.load();
  if (valueChangesSaved_.load() >= changes) return;
  host_.SaveInternedValues();
  if (valueChangesSaved_.load() < changes) {
    // The host could not write them (its settings file not read or written
    // yet, or being read): no list may name them.
    throw ServerRuntimeError::WithText(kErrorInternal, u"The new attribute values of the collection are not saved");
  }
}

// Called after the table has changed, never before: CopyTables reads the counter first and relies
// on every counted change being in the tables already.
void AttributeRegistry::CountValueChange() { valueChanges_.fetch_add(1); }

bool AttributeRegistry::ValuesPending() const {
  const uint64_t changes = valueChanges_.load();
  return valueChangesSaved_.load() < changes;
}

// Only ever raises the saved count, so a slow save with an older copy cannot take back a newer
// one: with 9 saved, a call with 7 changes nothing. A failed exchange reloads `saved`, and the
// loop tests again.
void AttributeRegistry::MarkValuesSaved(uint64_t valueChanges) {
  uint64_t saved = valueChangesSaved_.load();
  while (saved < valueChanges && !valueChangesSaved_.compare_exchange_weak(saved, valueChanges)) {
  }
}

int32_t AttributeRegistry::GetValueRank(int32_t value) { return values_.Rank(value); }

bool AttributeRegistry::FindValueRank(WStringView value, int32_t& rank) { return values_.FindRank(value, rank); }

int32_t AttributeRegistry::GetDimensionCount() { return dimensions_.DimensionCount(); }

int32_t AttributeRegistry::GetNumberedValueCount() { return dimensions_.ValueCount(); }

WString AttributeRegistry::GetDimensionName(int32_t dimension) { return dimensions_.Name(dimension); }

int32_t AttributeRegistry::InternNumberedValue(int32_t dimension, WStringView value) {
  bool added = false;
  const int32_t number = dimensions_.InternValue(dimension, value, added);
  if (added) CountValueChange();
  return number;
}

NumberedValueEntry AttributeRegistry::GetNumberedValueEntry(int32_t value) { return dimensions_.Value(value); }

// Follows InternValue: only a list not yet in the table counts as a change to be saved.
int32_t AttributeRegistry::InternIdList(int32_t dimension, const int32_t* values, int32_t count) {
  bool added = false;
  const int32_t list = dimensions_.InternIdList(dimension, values, count, added);
  if (added) CountValueChange();
  return list;
}

IdList AttributeRegistry::GetIdList(int32_t list) { return dimensions_.GetIdList(list); }

Ref<AttributeDefinition> AttributeRegistry::GetAttribute(WStringView name) {
  const WString lower = ToLower(name);
  MutexGuard guard(lock_);
  Ref<AttributeDefinition> definition = Lookup(lower);
  if (!definition) throw ServerRuntimeError(kErrorNoSuchAttribute, name);
  return definition;
}

void AttributeRegistry::GetAllAttributes(std::vector<Ref<AttributeDefinition>>& definitions) {
  definitions.clear();
  {
    MutexGuard guard(lock_);
    for (const Ref<AttributeDefinition>& definition : order_) {
      // Attributes that can be neither searched nor returned are left out.
      if (definition->searchable || definition->returnedWithResults) definitions.push_back(definition);
    }
  }
  // Sorting needs no lock: it works on the caller's list, and the names of entered records do not
  // change.
  std::sort(definitions.begin(), definitions.end(),
            [](const Ref<AttributeDefinition>& a, const Ref<AttributeDefinition>& b) { return a->name < b->name; });
}

void AttributeRegistry::GetValuesForAttribute(WStringView name, std::vector<WString>& values) {
  // The lock is released again when GetAttribute returns; the reference held here keeps the
  // dimension number readable.
  const Ref<AttributeDefinition> definition = GetAttribute(name);
  if (definition->dimension == 0) throw ServerRuntimeError(kErrorNotADimension, name);
  values = dimensions_.ValuesOf(definition->dimension);
}

// Empties the value and dimension tables and drops the definitions that kUserOwner does not own.
// Those that stay keep their other owners too.
void AttributeRegistry::ClearAttributes() {
  MutexGuard guard(lock_);
  dimensions_.Clear();
  values_.Clear();
  const std::vector<Ref<AttributeDefinition>> order = order_;
  for (const Ref<AttributeDefinition>& definition : order) {
    if (!HasOwner(*definition, kUserOwner)) Erase(definition->name);
  }
  // Numbering comes after the erasing, so that the remaining dimensions are counted from 1 without
  // gaps, and it enters their names again in the table cleared above.
  NumberDimensionsHeld();
  NumberSortKeysHeld();
}

AttributeRegistry::Tables AttributeRegistry::CopyTables() {
  // Counted first: every change counted is in the copy.
  const uint64_t changes = valueChanges_.load();
  MutexGuard guard(lock_);
  // Copies the references, not the definitions; that is enough because later changes replace
  // records. A value interned after the count was read may be in the copy uncounted, which at
  // worst causes one more save.
  return Tables{order_, dimensions_.Copy(), values_.Copy(), changes};
}

// Replaces all definitions with the given ones, in their order, and leaves their stored sort keys
// alone; NumberSortKeys assigns new ones.
void AttributeRegistry::LoadDefinitions(const std::vector<Ref<AttributeDefinition>>& definitions) {
  MutexGuard guard(lock_);
  order_.clear();
  definitions_.clear();
  for (const Ref<AttributeDefinition>& definition : definitions) Enter(definition);
  // A definition stored before capitals outside ASCII were lower-cased may
  // keep some in its names; it goes by its lower-cased name from now on,
  // unless another definition already has that name.
  for (const Ref<AttributeDefinition>& definition : definitions) {
    const WString lower = ToLower(definition->name);
    if (lower == definition->name || definitions_.contains(lower)) continue;
    Ref<AttributeDefinition> renamed = MakeRef<AttributeDefinition>(*definition);
    renamed->name = lower;
    renamed->searchName = ToLower(definition->searchName);
    // Enter cannot do this step: under the new name it would append a second record. The old key
    // is erased and the list entry replaced in place, so the order is kept.
    definitions_.erase(definition->name);
    std::replace(order_.begin(), order_.end(), definition, renamed);
    definitions_.emplace(lower, std::move(renamed));
  }
}

void AttributeRegistry::NumberSortKeys() {
  MutexGuard guard(lock_);
  NumberSortKeysHeld();
}

// Needs the definitions loaded first, because the names of the dimensions are taken from them.
void AttributeRegistry::LoadDimensionValues(int32_t dimensionCount, std::vector<NumberedValueEntry> values) {
  MutexGuard guard(lock_);
  dimensions_.LoadValues(dimensionCount, std::move(values));
  dimensions_.SetDimensions(DimensionNamesHeld(dimensionCount));
}

void AttributeRegistry::LoadIdLists(std::vector<DimensionTable::StoredIdList> lists) {
  dimensions_.LoadIdLists(std::move(lists));
}

void AttributeRegistry::LoadValues(std::vector<AttributeValueTable::Entry> entries) {
  values_.Load(std::move(entries));
}

// Marks the sort keys chosen by `mask` as string keys, except those of attributes kInternalOwner
// owns. It sets the mark but never clears it, and a later NumberSortKeysHeld derives it from the
// type again.
void AttributeRegistry::ApplyStringKeyMask(uint32_t mask) {
  MutexGuard guard(lock_);
  const std::vector<Ref<AttributeDefinition>> order = order_;
  for (const Ref<AttributeDefinition>& definition : order) {
    if (!definition->sortable || HasOwner(*definition, kInternalOwner)) continue;
    const uint32_t low = definition->sortKey & 0xFFu;
    // One bit stands for every 32nd key: the mask 5 selects the keys 0 and 2, and also 32 and 34.
    if ((mask & (1u << (low % 32))) == 0) continue;
    Ref<AttributeDefinition> changed = MakeRef<AttributeDefinition>(*definition);
    changed->sortKey = static_cast<uint16_t>(changed->sortKey | 0x100);
    Enter(std::move(changed));
  }
}

// Numbers the sortable attributes from 0 in the order of the definitions, with lock_ held. Records
// whose key is already right are not copied.
void AttributeRegistry::NumberSortKeysHeld() {
  int32_t counter = 0;
  const std::vector<Ref<AttributeDefinition>> order = order_;
  for (const Ref<AttributeDefinition>& definition : order) {
    if (!definition->sortable) continue;
    const uint16_t key = SortKey(counter++, definition->type);
    if (definition->sortKey == key) continue;
    Ref<AttributeDefinition> changed = MakeRef<AttributeDefinition>(*definition);
    changed->sortKey = key;
    Enter(std::move(changed));
  }
  sortKeyCount_.store(counter, std::memory_order_relaxed);
}

// Numbers the dimensions from 1, as 0 means none, with lock_ held. If 1 and 3 are left in that
// order, 3 becomes 2; the names go to the table in the same order, so position and number agree.
void AttributeRegistry::NumberDimensionsHeld() {
  std::vector<WString> names;
  const std::vector<Ref<AttributeDefinition>> order = order_;
  for (const Ref<AttributeDefinition>& definition : order) {
    if (definition->dimension == 0) continue;
    names.push_back(definition->name);
    const int32_t dimension = static_cast<int32_t>(names.size());
    if (definition->dimension == dimension) continue;
    Ref<AttributeDefinition> changed = MakeRef<AttributeDefinition>(*definition);
    changed->dimension = dimension;
    Enter(std::move(changed));
  }
  dimensions_.SetDimensions(std::move(names));
}

// Dimension 1 goes to index 0. Numbers above `count` are ignored, a number no definition has
// leaves an empty name, and a negative count gives an empty list.
std::vector<WString> AttributeRegistry::DimensionNamesHeld(int32_t count) const {
  std::vector<WString> names(static_cast<size_t>(std::max(count, 0)));
  for (const Ref<AttributeDefinition>& definition : order_) {
    const int32_t dimension = definition->dimension;
    if (dimension >= 1 && dimension <= count) names[static_cast<size_t>(dimension - 1)] = ToLower(definition->name);
  }
  return names;
}

}  // namespace Toveld
