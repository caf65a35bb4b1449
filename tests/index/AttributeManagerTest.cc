// The in-memory attribute manager that index tests share, and the defaults
// of the index settings a new collection starts with.
#include <gtest/gtest.h>

#include "index/format/AttributeName2Integer.h"
#include "index/IndexSettings.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {
namespace {

// Checks the defaults of IndexSettings, then the test manager's bookkeeping: definitions kept
// under lower-case names, tables filled from them, and numbers given to values and id lists. The
// numbers follow the order of first use, while ranks follow the order of the texts, so the two can
// differ for the same value.
TEST(IndexSettingsTest, DefaultsOfANewCollection) {
  IndexSettings settings;
  EXPECT_TRUE(settings.WantRelatedWords);
  EXPECT_EQ(settings.ExtraDataSize, 0);
  EXPECT_TRUE(settings.IndexNoiseWords);
  EXPECT_TRUE(settings.UsesSentences);
  EXPECT_FALSE(settings.ReadOnly);
  EXPECT_FALSE(settings.AllowDuplicateDocuments);
  EXPECT_FALSE(settings.SaveDeltaInformation);
  EXPECT_EQ(settings.AttributeManager, nullptr);
}

TEST(TestAttributeManagerTest, DefinitionsTablesAndSortWords) {
  TestAttributeManager manager;
  manager.Define(u"Title", {});
  // Options left out keep their defaults, among them being returned with results.
  manager.Define(u"size", {.type = kAttributeInteger, .sortable = true});
  manager.Define(u"hidden", {.returnedWithResults = false, .sortable = true});
  manager.Define(u"color", {.returnedWithResults = false, .dimension = true});

  Ref<AttributeDefinition> definition;
  ASSERT_TRUE(manager.FindAttribute(u"TITLE", definition));
  EXPECT_EQ(definition->name, u"title");
  EXPECT_FALSE(manager.FindAttribute(u"nothing", definition));

  AttributeName2Integer table;
  manager.WriteDefinitions(table);
  // Only "title" and "size" are returned with results; ids start at 1, so "size" is 2.
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.GetName(2), u"size");
  EXPECT_EQ(table.GetId(2), kAttributeInteger);

  // The old entry shows that ListNames replaces the contents instead of appending.
  std::vector<WString> names = {u"stale"};
  manager.ListNames(names);
  EXPECT_EQ(names, (std::vector<WString>{u"size", u"hidden"}));
  std::map<WString, uint16_t> sorted;
  manager.ListSorted(sorted);
  // The low byte is the place among the sortable names, 0 and 1.
  EXPECT_EQ(sorted, (std::map<WString, uint16_t>{{u"size", 0x000}, {u"hidden", 0x101}}));
  EXPECT_EQ(manager.GetAttributeId(u"hidden"), 0x101);
  EXPECT_EQ(manager.GetAttributeId(u"title"), kNoAttributeId);
  EXPECT_EQ(manager.GetDimensionCount(), 1);
  EXPECT_EQ(manager.GetDimensionName(1), u"color");
  // Dimensions count from 1, and a number past the last gives an empty name.
  EXPECT_EQ(manager.GetDimensionName(2), u"");
}

TEST(TestAttributeManagerTest, InternedValuesKeepTheirRanks) {
  TestAttributeManager manager;
  const int32_t b = manager.InternValue(u"b");
  const int32_t a = manager.InternValue(u"a");
  EXPECT_EQ(b, 0);
  EXPECT_EQ(a, 1);
  // "b" came first and has number 0, but it sorts behind "a" and so has rank 1.
  EXPECT_EQ(manager.GetValueRank(b), 1);
  EXPECT_EQ(manager.GetValueRank(a), 0);
  // A second use of "b", which is why it takes two releases below to reach 0.
  EXPECT_EQ(manager.InternValue(u"b"), b);
  manager.ReleaseValue(a, true);
  // With "a" gone nothing sorts before "b", so its rank drops.
  EXPECT_EQ(manager.GetValueRank(b), 0);
  EXPECT_EQ(manager.InternValue(u"c"), a);  // the released number is reused
  manager.ReleaseValue(b, true);
  manager.ReleaseValue(b, true);
  EXPECT_EQ(manager.UseCount(b), 0);
  // A number never given out has rank 0, and releasing it is harmless.
  EXPECT_EQ(manager.GetValueRank(99), 0);
  manager.ReleaseValue(99, true);
}

TEST(TestAttributeManagerTest, NumberedValuesAndIdLists) {
  TestAttributeManager manager;
  EXPECT_EQ(manager.InternNumberedValue(1, u"x"), 1);
  EXPECT_EQ(manager.InternNumberedValue(1, u"y"), 2);
  // The dimension is part of the key, so "x" under 2 gets a number of its own.
  EXPECT_EQ(manager.InternNumberedValue(2, u"x"), 3);
  EXPECT_EQ(manager.InternNumberedValue(1, u"x"), 1);
  EXPECT_EQ(manager.GetNumberedValueCount(), 3);
  EXPECT_EQ(manager.GetNumberedValueEntry(3).text, u"x");
  EXPECT_EQ(manager.GetNumberedValueEntry(3).dimension, 2);
  EXPECT_EQ(manager.GetNumberedValueEntry(4).text, u"");

  const int32_t values[] = {2, 1};
  const int32_t list = manager.InternIdList(1, values, 2);
  // Lists are numbered downwards from -1, apart from the positive numbers of values.
  EXPECT_EQ(list, -1);
  EXPECT_EQ(manager.InternIdList(1, values, 2), list);
  const int32_t reversed[] = {1, 2};
  // The order of the ids does not matter: {2, 1} and {1, 2} are one list, held sorted.
  EXPECT_EQ(manager.InternIdList(1, reversed, 2), list);
  EXPECT_EQ(manager.InternIdList(2, values, 2), -2);
  const IdList read = manager.GetIdList(list);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(*read, (std::vector<int32_t>{1, 2}));
  // Neither 0 nor a number not yet given out names a list.
  EXPECT_EQ(manager.GetIdList(0), nullptr);
  EXPECT_EQ(manager.GetIdList(-3), nullptr);
}

}  // namespace
}  // namespace Toveld
