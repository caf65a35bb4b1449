// AttributeRegistry: a collection's attribute definitions and the values it
// interns for its index.
//
// Definitions are kept by lower-cased name in the order they were entered
// (a load enters them in file order), which is the order every listing,
// sort-key numbering and the settings file follow. Each names its owners
// ("__internal" for the collection's own, "__user" for the collection
// interface's, a crawler's name for its crawler's) and goes with its last
// one. A definition handed out never changes: a change enters a new one.
//
// Sort keys: a sortable definition gets the sort-key counter (plus 0x100
// for a string attribute, whose sort values are interned value numbers) and
// the counter rises; a load or a removal numbers them from 0 again in table
// order. Keys never wrap: a key of kMaxSortKeys or more is refused (57), and
// so is a dimension beyond kMaxDimensions (58), since a segment holds no
// more.
//
// Saving: a change of the definitions asks the host to save the settings
// (SaveSettings), always after the registry's locks are released. A removal
// of one of several owners, RemoveOwnerAttributes and ClearAttributes do
// not save. A new value, dimension value or id list is not saved at once:
// it is counted as a value change, and MakeValuesDurable, which the index
// calls before it writes a segments list, has the host write the file
// (SaveInternedValues) when a change is not saved yet, so a number is on
// disk before any list that may name it, at one write per list instead of
// one per value. A value's last use going with `save` asks for that write
// at once. The file tells the registry what it wrote through the change
// count of the tables it copied (MarkValuesSaved).
//
// Locks, in this order: definitions (A), dimensions (B, in DimensionTable),
// values (C, in AttributeValueTable); each is re-entrant and guards its own
// group. The host's settings lock, then the settings file's writer lock,
// come before all three; the index calls in holding its partition locks,
// which come before the writer lock (CollectionSettingsFile.h). Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "collections/settings/AttributeRegistryHost.h"
#include "collections/settings/AttributeValueTable.h"
#include "collections/settings/DimensionTable.h"
#include "index/AttributeAndFieldManager.h"
#include "runtime/Hash.h"
#include "runtime/Mutex.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

// The owner of the attributes every collection defines for itself.
inline constexpr WStringView kInternalOwner = u"__internal";
// The owner of the attributes added through the collection interface.
inline constexpr WStringView kUserOwner = u"__user";

class AttributeRegistry : public AttributeAndFieldManager {
 public:
  static constexpr int32_t kMaxSortKeys = 128;
  static constexpr int32_t kMaxDimensions = 32;

  // What the settings file holds of the registry.
  struct Tables {
    std::vector<Ref<AttributeDefinition>> definitions;
    DimensionTable::Contents dimensions;
    std::vector<AttributeValueTable::Entry> values;
    // The value changes made before the copy was taken, all of which it
    // holds.
    uint64_t valueChanges = 0;
  };

  // An empty registry; `host` (not owned) outlives it.
  explicit AttributeRegistry(AttributeRegistryHost& host);
  AttributeRegistry(const AttributeRegistry&) = delete;
  AttributeRegistry& operator=(const AttributeRegistry&) = delete;

  // The interface's operations; see AttributeAndFieldManager.h. The adds
  // and removals lower-case the name; a refused add writes "Attribute %ls
  // already exists and is not owned by %ls.  Not Added" (the full add: "...
  // not owned (or not exclusively owned) by ...") at level 2 to the host's
  // log. An add that enters or redefines a definition saves and then drops
  // the index readers; one that only adds an owner saves.
  bool FindField(WStringView name, int32_t& field) override;
  bool FindAttribute(WStringView name, Ref<AttributeDefinition>& definition) override;
  void AddAttribute(WStringView name, int32_t type, WStringView owner) override;
  void AddAttributeExclusive(WStringView name, WStringView searchName, bool returnedWithResults, bool sortable,
                             bool tokenized, int32_t type, bool isDimension, WStringView owner) override;
  // A definition whose one owner goes is deleted: the other sort keys, and
  // when it was a dimension the other dimensions, are numbered anew in table
  // order; then the settings are saved and the index readers dropped.
  void RemoveAttribute(WStringView name, WStringView owner) override;
  // Deletes the definitions `owner` alone needs, takes it off the others,
  // and numbers the sort keys anew.
  void RemoveOwnerAttributes(WStringView owner) override;
  void WriteDefinitions(AttributeName2Integer& table) override;
  void ListNames(std::vector<WString>& names) override;
  void ListSorted(std::map<WString, uint16_t>& sorted) override;
  uint16_t GetAttributeId(WStringView name) override;
  int32_t GetSortKeyCount() override;
  // A new value is a value change.
  int32_t InternValue(WStringView value) override;
  // The last use going is a value change; with `save` it is written at
  // once (SaveInternedValues).
  void ReleaseValue(int32_t value, bool save) override;
  // Asks the host for SaveInternedValues when a value change is not saved;
  // raises 3 when the host wrote nothing (settings neither read nor written
  // yet, or being read) and what writing raises.
  void MakeValuesDurable() override;
  int32_t GetValueRank(int32_t value) override;
  bool FindValueRank(WStringView value, int32_t& rank) override;
  int32_t GetDimensionCount() override;
  int32_t GetNumberedValueCount() override;
  WString GetDimensionName(int32_t dimension) override;
  // A new value is a value change.
  int32_t InternNumberedValue(int32_t dimension, WStringView value) override;
  NumberedValueEntry GetNumberedValueEntry(int32_t value) override;
  // A new list is a value change.
  int32_t InternIdList(int32_t dimension, const int32_t* values, int32_t count) override;
  IdList GetIdList(int32_t list) override;

  // The collection's own operations on the registry.
  //
  // The definition of `name` in any letter case (names are stored lower-
  // cased, and looked up so); raises 44 (the name) when there is none.
  Ref<AttributeDefinition> GetAttribute(WStringView name);
  // Replaces the vector's content by every definition that is searchable or
  // returned with results, in ascending order of names.
  void GetAllAttributes(std::vector<Ref<AttributeDefinition>>& definitions);
  // Replaces the vector's content by the texts of the dimension values of
  // the attribute `name` (in any letter case), in number order. Raises 44 when it is
  // not defined, 56 (the name) when it is no dimension.
  void GetValuesForAttribute(WStringView name, std::vector<WString>& values);
  // For a purge: forgets every value, dimension value and id list, keeps
  // only the definitions "__user" owns and gives them, in table order, new
  // dimension numbers and sort keys.
  void ClearAttributes();

  // The settings file's side.
  //
  // A copy of the tables, taken under the locks in their order.
  Tables CopyTables();
  // True while a value change is not known to be in the file on disk.
  // Lock-free.
  bool ValuesPending() const;
  // The tables with `valueChanges` (Tables::valueChanges) are in the file
  // on disk.
  void MarkValuesSaved(uint64_t valueChanges);
  // Replaces the definitions by `definitions`, entered by name in order; a
  // name stored with capitals is entered lower-cased when no other
  // definition has that name.
  void LoadDefinitions(const std::vector<Ref<AttributeDefinition>>& definitions);
  // Numbers the sort keys of the sortable definitions from 0 in table order.
  void NumberSortKeys();
  // Replaces the dimension values and counter, then names the dimensions up
  // to the counter after the definitions that have their numbers.
  void LoadDimensionValues(int32_t dimensionCount, std::vector<NumberedValueEntry> values);
  void LoadIdLists(std::vector<DimensionTable::StoredIdList> lists);
  void LoadValues(std::vector<AttributeValueTable::Entry> entries);
  // The string-key mask of older settings files: a sortable definition not
  // owned by "__internal" whose key's low byte b has bit (b mod 32) set in
  // `mask` has its sort values taken as interned value numbers (0x100).
  void ApplyStringKeyMask(uint32_t mask);

 private:
  using DefinitionMap = std::unordered_map<WString, Ref<AttributeDefinition>, WideStringHash, std::equal_to<>>;
  // What an add did, for the steps after the lock.
  enum class AddOutcome { Unchanged, OwnerAdded, Defined, Refused };

  // REQUIRES: lock A.
  Ref<AttributeDefinition> Lookup(WStringView lowerName) const;
  // Puts `definition` in the place of the one of its name, or at the end.
  // REQUIRES: lock A.
  void Enter(Ref<AttributeDefinition> definition);
  // Deletes the definition of that name. REQUIRES: lock A.
  void Erase(const WString& lowerName);
  // Adds `owner` to `existing` when it has the asked-for form (`matches`);
  // otherwise tells whether `owner` may redefine it (its one owner) or not.
  // REQUIRES: lock A.
  AddOutcome AddOwner(const Ref<AttributeDefinition>& existing, bool matches, WStringView owner);
  // Saves, drops readers or logs the refusal, as the outcome asks.
  void FinishChange(AddOutcome outcome, WStringView name, WStringView owner, const char* refusal);
  // Counts a new value, dimension value or id list, or a value's last use
  // going; after the change is made, before its number is handed out.
  void CountValueChange();
  // Renumbering. REQUIRES: lock A.
  void NumberSortKeysHeld();
  void NumberDimensionsHeld();
  // The dimension names the definitions give, up to `count`. REQUIRES: lock
  // A.
  std::vector<WString> DimensionNamesHeld(int32_t count) const;

  AttributeRegistryHost& host_;
  // Lock A and the definitions.
  Mutex lock_;
  std::vector<Ref<AttributeDefinition>> order_;
  DefinitionMap definitions_;
  // Changed under lock A; read without it.
  std::atomic<int32_t> sortKeyCount_{0};
  DimensionTable dimensions_;
  AttributeValueTable values_;
  // Value changes made, and how many of them the file on disk holds. Every
  // change is a read-modify-write, so whoever reads a count sees the table
  // entries of every change it counts.
  std::atomic<uint64_t> valueChanges_{0};
  std::atomic<uint64_t> valueChangesSaved_{0};
};

}  // namespace Toveld
