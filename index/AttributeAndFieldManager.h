// AttributeAndFieldManager: what the index engine uses of a collection's
// attribute definitions and of its interned values.
//
// The collection implements it (its attribute registry); tests use a small
// in-memory implementation. Segments, their readers and the dimension data
// keep a plain pointer to the collection's manager, which outlives every
// segment of the collection. Implementations are thread-safe: index jobs,
// searches and crawls call them at once.
//
// Number spaces: an interned string value is known by its entry number
// (from 0); a dimension value by its number (1 to GetNumberedValueCount());
// a set of dimension values by an id-list number, negative (the bitwise
// complement of the list's index). Numbers that come from index files are
// checked by the manager: unknown numbers give empty answers, never a read
// outside its tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class AttributeName2Integer;

// Value types of attributes and stored values.
inline constexpr int32_t kAttributeString = 0;
inline constexpr int32_t kAttributeInteger = 1;
inline constexpr int32_t kAttributeTime = 2;

// The sort number of an attribute that is not sortable.
inline constexpr uint16_t kNoAttributeId = 0xFFFF;

// One attribute of the collection; shared by counted references. The
// collection's registry never changes a definition it has handed out: a
// change puts a new definition in its place, so holders may read the
// fields without a lock.
struct AttributeDefinition : Referable<AtomicCounter> {
  // Lower-cased.
  WString name;
  // The name queries address the attribute by; lower-cased, the name when
  // none was given.
  WString searchName;
  // kAttributeString, kAttributeInteger or kAttributeTime.
  int32_t type = kAttributeString;
  bool sortable = false;
  bool returnedWithResults = false;
  bool tokenized = false;
  // Its values are indexed as terms " .a.<name>.<value>" (set for the
  // definitions of the full add).
  bool searchable = false;
  // 1-based dimension number; 0 for an attribute that is no dimension.
  int32_t dimension = 0;
  // Who needs the attribute ("__internal", "__user", a crawler's name); the
  // definition lives while it has one.
  std::vector<WString> owners;
  // For a sortable attribute its sort word (see ListSorted); 0 otherwise.
  uint16_t sortKey = 0;
};

// A dimension value: its text and the dimension it belongs to.
struct NumberedValueEntry {
  WString text;
  int32_t dimension = 0;
};

// The value numbers of an interned id list, in increasing order. Lists never
// change once interned, so a caller may keep one while others intern more.
using IdList = std::shared_ptr<const std::vector<int32_t>>;

class AttributeAndFieldManager {
 public:
  virtual ~AttributeAndFieldManager() = default;

  // Fields are not kept apart from attributes: false (and 0) for every
  // name.
  virtual bool FindField(WStringView name, int32_t& field) = 0;
  // The definition of the name (lower-cased first); false when there is
  // none.
  virtual bool FindAttribute(WStringView name, Ref<AttributeDefinition>& definition) = 0;
  // The simple add: a string, integer or time attribute returned with
  // results and nothing else, needed by `owner`. An attribute of that name
  // in another form is redefined only when `owner` is its one owner;
  // otherwise the add is refused (logged, nothing raised).
  virtual void AddAttribute(WStringView name, int32_t type, WStringView owner) = 0;
  // The full add: an attribute of exactly this form, needed by `owner`
  // (the search name defaults to the name). Refused as the simple add is
  // when another form exists. Raises 57 when a new sort key or 58 when a
  // new dimension would pass what a segment holds; nothing changes then.
  virtual void AddAttributeExclusive(WStringView name, WStringView searchName, bool returnedWithResults,
                                     bool sortable, bool tokenized, int32_t type, bool isDimension,
                                     WStringView owner) = 0;
  // `owner` no longer needs the attribute; it goes with its last owner.
  virtual void RemoveAttribute(WStringView name, WStringView owner) = 0;
  // `owner` no longer needs any attribute.
  virtual void RemoveOwnerAttributes(WStringView owner) = 0;
  // Adds to the table the name and type of every definition returned with
  // results, in the manager's order.
  virtual void WriteDefinitions(AttributeName2Integer& table) = 0;
  // Replaces the vector's content by the names of the sortable definitions,
  // in the manager's order.
  virtual void ListNames(std::vector<WString>& names) = 0;
  // Replaces the map's content by every sortable attribute's sort word: the
  // low byte is its sort key (its column among the collection's sort keys),
  // a non-zero high byte marks sort values that are interned value numbers.
  virtual void ListSorted(std::map<WString, uint16_t>& sorted) = 0;
  // The 16-bit sort number of a defined, sortable attribute (the name as
  // passed); kNoAttributeId otherwise.
  virtual uint16_t GetAttributeId(WStringView name) = 0;
  // The number of sort keys given so far (the next key's low byte).
  virtual int32_t GetSortKeyCount() = 0;

  // The entry number of a string value, with one more use. A new entry (as
  // a new dimension value or id list) may be held in memory only until
  // MakeValuesDurable.
  virtual int32_t InternValue(WStringView value) = 0;
  // Drops one use of an interned value; an unknown number is ignored. The
  // collection's settings are saved when the value's last use goes and
  // `save` is set.
  virtual void ReleaseValue(int32_t value, bool save) = 0;
  // Called before the index writes a segments list (or a merged copy's
  // list) whose segments may carry numbers the three Intern calls handed
  // out: returns once every number handed out so far is in durable
  // storage, and raises when that cannot be done (the list is then not
  // written). Cheap when nothing is new. The index calls it under its
  // partition locks, so it must not wait for anything that may wait for
  // index jobs.
  virtual void MakeValuesDurable() = 0;
  // The current place of interned value `value` in the sorted order of all
  // interned values; 0 beyond the table.
  virtual int32_t GetValueRank(int32_t value) = 0;
  // Where the text `value` stands in that order: true when an interned
  // value matches it (as InternValue matches), with `rank` its place;
  // otherwise false, with `rank` the number of interned values that sort
  // before it.
  virtual bool FindValueRank(WStringView value, int32_t& rank) = 0;

  // The number of dimension attributes (dimension numbers run from 1).
  virtual int32_t GetDimensionCount() = 0;
  // The number of dimension values.
  virtual int32_t GetNumberedValueCount() = 0;
  // The name of dimension 1..GetDimensionCount(); empty for another number.
  virtual WString GetDimensionName(int32_t dimension) = 0;
  // The positive number of a dimension value, interned per dimension.
  virtual int32_t InternNumberedValue(int32_t dimension, WStringView value) = 0;
  // Dimension value 1..GetNumberedValueCount(); an empty entry for another
  // number.
  virtual NumberedValueEntry GetNumberedValueEntry(int32_t value) = 0;
  // Interns the list of `count` value numbers (kept in increasing order)
  // and returns its negative number.
  virtual int32_t InternIdList(int32_t dimension, const int32_t* values, int32_t count) = 0;
  // The values of list `list`; empty for a number of 0 or more or an
  // unknown list.
  virtual IdList GetIdList(int32_t list) = 0;
};

}  // namespace Toveld
