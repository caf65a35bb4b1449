// TestAttributeManager: an in-memory AttributeAndFieldManager for index
// tests.
//
// Attributes are defined by the test (`Define`) in the order the manager
// lists them; sortable attributes get sort keys 0, 1, ... in that order
// (plus 0x100 for string attributes, whose sort values are interned value
// numbers), dimensions get numbers 1, 2, ... The adds of the interface
// define what they are asked (the owner becomes the only one, nothing is
// refused) and the removals forget a definition. Interned values keep ranks in the
// sorted order of their texts; dimension values and id lists are interned
// exactly. Thread-safe (one mutex).
#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "index/AttributeAndFieldManager.h"

namespace Toveld {

class TestAttributeManager : public AttributeAndFieldManager {
 public:
  struct Options {
    int32_t type = kAttributeString;
    bool returnedWithResults = true;
    bool sortable = false;
    bool tokenized = false;
    bool searchable = false;
    bool dimension = false;
    // The definition's one owner; none when empty.
    WString owner = {};
  };

  // Defines (or redefines) the attribute and returns its definition.
  Ref<AttributeDefinition> Define(WStringView name, const Options& options);
  // Defines the reserved attributes every collection has: "__title",
  // "__url" (indexed), "__inserted" and "__modified" (sortable times).
  void DefineReserved();
  // The sort word the manager gave a sortable attribute.
  uint16_t SortKeyOf(WStringView name);
  // Uses left of an interned value (0 when released or unknown).
  int32_t UseCount(int32_t value);

  bool FindField(WStringView name, int32_t& field) override;
  bool FindAttribute(WStringView name, Ref<AttributeDefinition>& definition) override;
  void AddAttribute(WStringView name, int32_t type, WStringView owner) override;
  void AddAttributeExclusive(WStringView name, WStringView searchName, bool returnedWithResults, bool sortable,
                             bool tokenized, int32_t type, bool isDimension, WStringView owner) override;
  void RemoveAttribute(WStringView name, WStringView owner) override;
  void RemoveOwnerAttributes(WStringView owner) override;
  void WriteDefinitions(AttributeName2Integer& table) override;
  void ListNames(std::vector<WString>& names) override;
  void ListSorted(std::map<WString, uint16_t>& sorted) override;
  uint16_t GetAttributeId(WStringView name) override;
  int32_t GetSortKeyCount() override;
  int32_t InternValue(WStringView value) override;
  void ReleaseValue(int32_t value, bool save) override;
  // The values live in memory only: nothing to do.
  void MakeValuesDurable() override {}
  int32_t GetValueRank(int32_t value) override;
  bool FindValueRank(WStringView value, int32_t& rank) override;
  int32_t GetDimensionCount() override;
  int32_t GetNumberedValueCount() override;
  WString GetDimensionName(int32_t dimension) override;
  NumberedValueEntry GetNumberedValueEntry(int32_t value) override;
  int32_t InternNumberedValue(int32_t dimension, WStringView value) override;
  int32_t InternIdList(int32_t dimension, const int32_t* values, int32_t count) override;
  IdList GetIdList(int32_t list) override;

 private:
  struct Value {
    WString text;
    int32_t uses = 0;
  };

  // The definition's place in `attributes_`, or its end.
  std::vector<Ref<AttributeDefinition>>::iterator Lookup(WStringView lowerName);
  // The rank of a text among the texts in use.
  int32_t RankOf(const WString& text);

  std::mutex mutex_;
  std::vector<Ref<AttributeDefinition>> attributes_;
  int32_t sortKeys_ = 0;
  std::vector<WString> dimensions_;
  std::vector<Value> values_;
  std::vector<NumberedValueEntry> numberedValues_;
  std::map<std::pair<int32_t, WString>, int32_t> numberedIndex_;
  std::vector<IdList> idLists_;
  std::map<std::pair<int32_t, std::vector<int32_t>>, int32_t> idListIndex_;
};

}  // namespace Toveld
