// The attribute registry: definitions with their owners and sort keys, and
// the value tables it interns for the index.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "collections/settings/AttributeRegistry.h"
#include "runtime/ErrorCodes.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::kNoError;

// Counts what the registry asks of its collection; a values write takes
// the registry's tables as written unless `valuesWritable` is cleared.
class RecordingHost : public AttributeRegistryHost {
 public:
  void SaveSettings() override { ++saves; }
  void SaveInternedValues() override {
    ++valueSaves;
    // Reports everything changed up to this moment as written, which is what clears the registry's
    // pending state. It calls back into the registry while a registry method is still running, so
    // the tables must be readable at that point. With the flag cleared the request is counted but
    // nothing is marked, which the registry sees as a failed write.
    if (valuesWritable) registry->MarkValuesSaved(registry->CopyTables().valueChanges);
  }
  void ReleaseIndexReaders() override { ++readerDrops; }
  LogSink* GetLogSink() override { return &log; }

  // Must be set before the first values save, which goes through it; the fixture's constructor
  // does so.
  AttributeRegistry* registry = nullptr;
  bool valuesWritable = true;
  int saves = 0;
  int valueSaves = 0;
  int readerDrops = 0;
  CapturingLogSink log;
};

// Joins a registry to a host that writes nothing, so a test can count the saves and reader drops
// that each call causes. The helpers add attributes in the forms the tests need most and read the
// tables back through copies, which stay as they were when the registry changes afterwards.
class AttributeRegistryTest : public testing::Test {
 protected:
  // The collection's six attributes, as a new collection adds them.
  void AddReserved() {
    registry.AddAttribute(u"__title", kAttributeString, kInternalOwner);
    for (const char16_t* name : {u"__url", u"__raw_url", u"__category"}) {
      registry.AddAttributeExclusive(name, name, true, false, false, kAttributeString, false, kInternalOwner);
    }
    registry.AddAttributeExclusive(u"__context", u"__context", true, false, false, kAttributeInteger, false,
                                   kInternalOwner);
    // Of the six this one alone has the second flag set, so it alone takes a sort key, as the
    // listing of sorted attributes shows.
    registry.AddAttributeExclusive(u"__inserted", u"__inserted", true, true, false, kAttributeTime, false,
                                   kInternalOwner);
  }
  // The second flag is what makes the registry hand out the next free sort key, counted from 0.
  void AddSortable(const char16_t* name, int32_t type, const char16_t* owner = u"__user") {
    registry.AddAttributeExclusive(name, u"", true, true, false, type, false, owner);
  }
  // The last flag makes the attribute a dimension, numbered from 1 in the order of adding. It
  // takes no sort key, as the second flag is off.
  void AddDimension(const char16_t* name, const char16_t* owner = u"__user") {
    registry.AddAttributeExclusive(name, u"", false, false, false, kAttributeString, true, owner);
  }
  // Each number holds the sort key in its low byte and adds 0x100 for a string attribute: a string
  // with key 1 gives 0x101, an integer or time with key 2 gives 0x002.
  std::map<WString, uint16_t> Sorted() {
    std::map<WString, uint16_t> sorted;
    registry.ListSorted(sorted);
    return sorted;
  }
  // Keeps the order of the table, not of the names, so a test can see that a removal closes the
  // gap without moving the rest.
  std::vector<WString> Names() {
    std::vector<Ref<AttributeDefinition>> definitions = registry.CopyTables().definitions;
    std::vector<WString> names;
    for (const Ref<AttributeDefinition>& definition : definitions) names.push_back(definition->name);
    return names;
  }
  // A missing name comes back as a null reference, so a test can check for absence with the same
  // call.
  Ref<AttributeDefinition> Find(WStringView name) {
    Ref<AttributeDefinition> definition;
    return registry.FindAttribute(name, definition) ? definition : nullptr;
  }

  AttributeRegistryTest() { host.registry = &registry; }

  // Declared before the registry, which takes it by reference: members are built in this order and
  // destroyed in reverse, so the host is there for the registry's whole life.
  RecordingHost host;
  AttributeRegistry registry{host};
};

TEST_F(AttributeRegistryTest, NamesAreStoredLowerCasedAndLookedUpInAnyCase) {
  registry.AddAttributeExclusive(u"Price", u"Cost", true, true, false, kAttributeInteger, false, kUserOwner);
  Ref<AttributeDefinition> definition = Find(u"Price");
  ASSERT_TRUE(definition);
  EXPECT_EQ(definition->name, u"price");
  EXPECT_EQ(definition->searchName, u"cost");
  EXPECT_TRUE(definition->searchable);
  EXPECT_EQ(definition->owners, std::vector<WString>{u"__user"});
  EXPECT_TRUE(Find(u"price"));
  EXPECT_EQ(registry.GetAttribute(u"price"), definition);
  EXPECT_EQ(registry.GetAttribute(u"Price"), definition);
  EXPECT_EQ(registry.GetAttribute(u"PRICE"), definition);
  EXPECT_EQ(registry.GetAttributeId(u"price"), 0);
  EXPECT_EQ(registry.GetAttributeId(u"Price"), 0);
  // Starts at 7 so that the 0 checked below proves the failed lookup wrote to it.
  int32_t field = 7;
  EXPECT_FALSE(registry.FindField(u"price", field));
  EXPECT_EQ(field, 0);
  // A new definition saves and then drops the index's readers.
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.readerDrops, 1);
}

TEST_F(AttributeRegistryTest, TheSameFormAddsOwnersAndSavesOnlyWhenOneIsNew) {
  // The first round adds two definitions and saves twice; the second repeats form and owner
  // exactly and must save nothing, which leaves the count at 2.
  for (int round = 0; round < 2; ++round) {
    registry.AddAttribute(u"author", kAttributeString, u"web");
    registry.AddAttributeExclusive(u"size", u"", true, true, false, kAttributeInteger, false, u"web");
  }
  EXPECT_EQ(host.saves, 2);
  EXPECT_EQ(host.readerDrops, 2);
  // A new owner changes what the file has to hold, so both calls save. The form stays the same, so
  // the index can keep its readers and the drop count does not move.
  registry.AddAttribute(u"Author", kAttributeString, u"files");
  registry.AddAttributeExclusive(u"SIZE", u"size", true, true, false, kAttributeInteger, false, u"files");
  EXPECT_EQ(host.saves, 4);
  EXPECT_EQ(host.readerDrops, 2);
  EXPECT_EQ(Find(u"author")->owners, (std::vector<WString>{u"web", u"files"}));
  EXPECT_EQ(Find(u"size")->owners, (std::vector<WString>{u"web", u"files"}));
  EXPECT_EQ(Names(), (std::vector<WString>{u"author", u"size"}));
}

TEST_F(AttributeRegistryTest, AConflictingAddIsRefusedUnlessItsOwnerIsTheOnlyOne) {
  registry.AddAttribute(u"author", kAttributeString, u"web");
  registry.AddAttribute(u"author", kAttributeString, u"files");
  registry.AddAttributeExclusive(u"size", u"", true, true, false, kAttributeInteger, false, u"web");
  // Held as references so that the checks below compare identity: a refused add must leave the
  // very same object in the table, not an equal copy.
  const Ref<AttributeDefinition> author = Find(u"author");
  const Ref<AttributeDefinition> size = Find(u"size");
  const int saves = host.saves;

  registry.AddAttribute(u"author", kAttributeTime, u"web");  // two owners
  // Here the form differs in the third flag and the caller is no owner at all, whereas the call
  // before came from one owner of two. Both are refused with a message in the log and without an
  // error to the caller.
  registry.AddAttributeExclusive(u"size", u"", true, true, true, kAttributeInteger, false, u"files");
  EXPECT_TRUE(host.log.Has(2, "Attribute author already exists and is not owned by web.  Not Added"));
  EXPECT_TRUE(host.log.Has(
      2, "Attribute size already exists and is not owned (or not exclusively owned) by files.  Not Added"));
  EXPECT_EQ(Find(u"author"), author);
  EXPECT_EQ(Find(u"size"), size);
  EXPECT_EQ(host.saves, saves);

  // The one owner redefines: a new form with its owners kept, and a new
  // sort key (the old one is not given back).
  registry.AddAttributeExclusive(u"size", u"", true, true, true, kAttributeInteger, false, u"web");
  const Ref<AttributeDefinition> redefined = Find(u"size");
  EXPECT_TRUE(redefined->tokenized);
  EXPECT_EQ(redefined->owners, std::vector<WString>{u"web"});
  // The first form had key 0, and the redefinition took the next one although only one sortable
  // attribute exists.
  EXPECT_EQ(redefined->sortKey, 1);
  EXPECT_FALSE(size->tokenized);  // what was handed out never changes
  EXPECT_EQ(host.saves, saves + 1);
}

TEST_F(AttributeRegistryTest, RemovingTheOnlyOwnerDeletesAndRenumbersTheRest) {
  AddSortable(u"a", kAttributeInteger);
  AddSortable(u"b", kAttributeString);
  AddSortable(u"c", kAttributeTime);
  AddDimension(u"d1");
  AddDimension(u"d2");
  registry.AddAttribute(u"shared", kAttributeString, u"__user");
  registry.AddAttribute(u"shared", kAttributeString, u"web");
  // The keys follow the order of adding, 0, 1 and 2, and only b carries the 0x100 of a string. The
  // dimensions and the shared attribute have no key and are not listed.
  EXPECT_EQ(Sorted(), (std::map<WString, uint16_t>{{u"a", 0x000}, {u"b", 0x101}, {u"c", 0x002}}));
  const int saves = host.saves;

  registry.RemoveAttribute(u"shared", u"__user");  // one of two owners: kept, not saved
  EXPECT_EQ(Find(u"shared")->owners, std::vector<WString>{u"web"});
  EXPECT_EQ(host.saves, saves);

  // With key 0 gone the others move down: b goes from 0x101 to 0x100 and c from 0x002 to 0x001.
  // Anything that kept an old key from before a removal would now point at another attribute. The
  // capital shows that removal ignores letter case as well.
  registry.RemoveAttribute(u"A", u"__user");
  EXPECT_EQ(Sorted(), (std::map<WString, uint16_t>{{u"b", 0x100}, {u"c", 0x001}}));
  EXPECT_EQ(registry.GetSortKeyCount(), 2);
  // Dimension numbers close up in the same way, so d2 moves from 2 to 1.
  registry.RemoveAttribute(u"d1", u"__user");
  EXPECT_EQ(Find(u"d2")->dimension, 1);
  EXPECT_EQ(registry.GetDimensionCount(), 1);
  EXPECT_EQ(registry.GetDimensionName(1), u"d2");
  // Two removals deleted a definition and saved; taking one of two owners from the shared
  // attribute is not in this count.
  EXPECT_EQ(host.saves, saves + 2);
  EXPECT_FALSE(Find(u"a"));
}

TEST_F(AttributeRegistryTest, AnOwnerRemovesNothingItDoesNotOwn) {
  AddReserved();
  const std::vector<WString> reserved = {u"__title", u"__url", u"__raw_url", u"__category", u"__context",
                                         u"__inserted"};
  ASSERT_EQ(Names(), reserved);
  const int saves = host.saves;
  // These belong to the internal owner, so a removal in the user's name matches nothing. It is
  // ignored without an error or a save, just as for a name that does not exist.
  for (const WString& name : reserved) registry.RemoveAttribute(name, kUserOwner);
  registry.RemoveAttribute(u"missing", kUserOwner);
  EXPECT_EQ(Names(), reserved);
  EXPECT_EQ(host.saves, saves);
  EXPECT_EQ(Sorted(), (std::map<WString, uint16_t>{{u"__inserted", 0x000}}));
}

TEST_F(AttributeRegistryTest, RemovingAnOwnerEverywhereRenumbersSortKeys) {
  AddSortable(u"first", kAttributeInteger, u"web");
  AddSortable(u"second", kAttributeString, u"files");
  registry.AddAttribute(u"both", kAttributeString, u"web");
  registry.AddAttribute(u"both", kAttributeString, u"files");
  // "first" had this one owner and goes, which moves "second" from key 1 to key 0. "both" stays
  // with its other owner.
  registry.RemoveOwnerAttributes(u"web");
  EXPECT_EQ(Names(), (std::vector<WString>{u"second", u"both"}));
  EXPECT_EQ(Find(u"both")->owners, std::vector<WString>{u"files"});
  EXPECT_EQ(Sorted(), (std::map<WString, uint16_t>{{u"second", 0x100}}));
}

TEST_F(AttributeRegistryTest, ListingsFollowTableOrderAndAllAttributesSortByName) {
  registry.AddAttributeExclusive(u"zeta", u"", false, true, false, kAttributeTime, false, kUserOwner);
  registry.AddAttribute(u"alpha", kAttributeInteger, kUserOwner);
  registry.AddAttributeExclusive(u"hidden", u"", false, false, false, kAttributeString, false, kUserOwner);
  // The leftover element shows that the listing empties the vector it is given before filling it.
  std::vector<WString> names = {u"stale"};
  registry.ListNames(names);
  // Only the attribute with the second flag set is listed; the other two exist but are left out.
  EXPECT_EQ(names, std::vector<WString>{u"zeta"});
  std::vector<Ref<AttributeDefinition>> all = {nullptr};
  registry.GetAllAttributes(all);
  // All three come back here, in the order of their names, although the table holds zeta first.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->name, u"alpha");
  EXPECT_EQ(all[1]->name, u"hidden");
  EXPECT_EQ(all[2]->name, u"zeta");
}

// A value's number is given in order of arrival and stays put, while its rank is its place among
// the sorted texts and moves as values come and go. So "b" is number 0 with rank 1 once "a" has
// arrived as number 1 with rank 0.
TEST_F(AttributeRegistryTest, InternedValuesKeepRanksAndReuseFreedNumbers) {
  const int32_t b = registry.InternValue(u"b");
  const int32_t a = registry.InternValue(u"a");
  EXPECT_EQ(b, 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(registry.GetValueRank(b), 1);
  EXPECT_EQ(registry.GetValueRank(a), 0);
  EXPECT_EQ(registry.InternValue(u"B"), b);  // letter case ignored, one more use

  // This was the only use of "a", so number 1 becomes free and "b" moves up to rank 0.
  registry.ReleaseValue(a, true);  // written at once
  EXPECT_EQ(registry.GetValueRank(b), 0);
  EXPECT_EQ(host.valueSaves, 1);
  // Takes the freed number 1 instead of a new 2, and ranks after "b".
  EXPECT_EQ(registry.InternValue(u"c"), 1);
  EXPECT_EQ(registry.GetValueRank(1), 1);

  registry.ReleaseValue(b, false);  // one of two uses
  // "b" had two uses from being interned twice. Losing the last one takes it out of the ranking,
  // so "c" falls from rank 1 to 0 while its number stays 1.
  registry.ReleaseValue(b, false);  // the last, not saved
  registry.ReleaseValue(b, true);   // free already: ignored
  registry.ReleaseValue(99, true);
  registry.ReleaseValue(-1, true);
  EXPECT_EQ(host.valueSaves, 1);
  EXPECT_EQ(host.saves, 0);  // values never save the whole settings
  EXPECT_EQ(registry.GetValueRank(1), 0);
  // A number that was never given out has rank 0; asking for it raises nothing.
  EXPECT_EQ(registry.GetValueRank(99), 0);
  const std::vector<AttributeValueTable::Entry> entries = registry.CopyTables().values;
  // The free entry keeps its place in the table. Dropping it would shift "c" from 1 to 0 and break
  // the numbers already handed out.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].uses, 0);
  EXPECT_EQ(entries[1].text, u"c");
}

// Letters of every script are lower-cased, so values stored as two before
// that happened ("Ärger", "ärger") now share one text: the first keeps
// it, and the other one's last release leaves it with the first.
TEST_F(AttributeRegistryTest, StoredValuesEqualButForCapitalsOutsideAsciiShareOneText) {
  EXPECT_EQ(registry.InternValue(u"\u00C9COLE"), 0);
  EXPECT_EQ(registry.InternValue(u"\u00E9cole"), 0);
  // Loading replaces the table, so the value interned above is gone and these two start again at 0
  // and 1, with one use each.
  registry.LoadValues({{1, 0, u"\u00C4rger"}, {1, 1, u"\u00E4rger"}});
  EXPECT_EQ(registry.InternValue(u"\u00C4RGER"), 0);
  // Takes the last use of the second entry. The shared text must go on leading to entry 0, or the
  // next call would open a new entry.
  registry.ReleaseValue(1, false);
  EXPECT_EQ(registry.InternValue(u"\u00E4rger"), 0);
  // One use came from the load and two from interning, one before and one after the release.
  EXPECT_EQ(registry.CopyTables().values[0].uses, 3);
}

// A definition stored with capitals outside ASCII (the names were
// lower-cased only from 'A' to 'Z') is found by its lower-cased name, unless
// a definition already holds that name.
TEST_F(AttributeRegistryTest, DefinitionsStoredWithCapitalsAreFoundByTheirLowerCasedNames) {
  const auto definition = [](const WString& name) {
    Ref<AttributeDefinition> d = MakeRef<AttributeDefinition>();
    d->name = d->searchName = name;
    d->searchable = d->returnedWithResults = true;
    d->owners = {WString(kUserOwner)};
    return d;
  };
  // The first name has no rival and is lowered in place, its search name too. The second keeps its
  // capital because the third already holds the lowered form, so a lookup in either case reaches
  // the third. Table order does not change.
  registry.LoadDefinitions({definition(u"\u00C9tat"), definition(u"\u00C4rger"), definition(u"\u00E4rger")});
  const Ref<AttributeDefinition> state = Find(u"\u00C9TAT");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->name, u"\u00E9tat");
  EXPECT_EQ(state->searchName, u"\u00E9tat");
  EXPECT_EQ(Names(), (std::vector<WString>{u"\u00E9tat", u"\u00C4rger", u"\u00E4rger"}));
  ASSERT_TRUE(Find(u"\u00C4RGER"));
  EXPECT_EQ(Find(u"\u00C4RGER")->name, u"\u00E4rger");
}

// New values, dimension values and id lists wait for the index to need
// them on disk: one write however many came, none when none is new, and an
// error (not a silent success) when the collection could not write them.
TEST_F(AttributeRegistryTest, NewValuesAreWrittenOnceWhenTheIndexNeedsThem) {
  registry.MakeValuesDurable();
  EXPECT_EQ(host.valueSaves, 0);
  // Fifty values, one dimension value and one id list make 52 new entries, and one write covers
  // them all.
  for (int i = 0; i < 50; ++i) registry.InternValue(WidenLatin1("v" + std::to_string(i)));
  registry.InternNumberedValue(1, u"red");
  const int32_t values[] = {1};
  registry.InternIdList(1, values, 1);
  EXPECT_EQ(host.valueSaves, 0);
  EXPECT_EQ(host.saves, 0);
  EXPECT_TRUE(registry.ValuesPending());
  registry.MakeValuesDurable();
  // The second call finds nothing pending and asks for no write.
  registry.MakeValuesDurable();
  EXPECT_EQ(host.valueSaves, 1);
  EXPECT_FALSE(registry.ValuesPending());

  // The use count goes from 1 to 2, but no new entry exists that the index could refer to, so no
  // write is due.
  registry.InternValue(u"v1");  // known: no change
  registry.MakeValuesDurable();
  EXPECT_EQ(host.valueSaves, 1);

  host.valuesWritable = false;
  registry.InternNumberedValue(2, u"blue");
  // The registry asks the host to write, finds afterwards that the changes were not marked as
  // saved and raises. They stay pending, so the next call tries again instead of taking them for
  // written.
  EXPECT_EQ(ErrorCodeOf([&] { registry.MakeValuesDurable(); }), kErrorInternal);
  EXPECT_TRUE(registry.ValuesPending());
  host.valuesWritable = true;
  registry.MakeValuesDurable();
  EXPECT_FALSE(registry.ValuesPending());
  // One write for the first batch, one that failed and one that succeeded; the failed request
  // counts too.
  EXPECT_EQ(host.valueSaves, 3);
}

TEST_F(AttributeRegistryTest, DimensionValuesAreKeyedByNormalisedTextAndDimension) {
  struct Case {
    int32_t dimension;
    const char16_t* text;
    int32_t number;
  };
  // Outer spaces, runs of spaces and letter case do not matter, but punctuation does. The pair
  // "x1" in dimension 2 and "x" in dimension 12 guards the key: text and number simply joined
  // would give "x12" for both and merge two values.
  const Case cases[] = {
      {2, u"  New   York ", 1}, {2, u"new york", 1}, {2, u"NEW YORK", 1}, {3, u"new york", 2},
      {2, u"x1", 3},          {12, u"x", 4},       {2, u"New York!", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registry.InternNumberedValue(c.dimension, c.text), c.number) << std::string(c.text, c.text + 3);
  }
  // Seven calls with five different pairs; numbering starts at 1.
  EXPECT_EQ(registry.GetNumberedValueCount(), 5);
  EXPECT_EQ(registry.GetNumberedValueEntry(1).text, u"  New   York ");  // as first interned
  EXPECT_EQ(registry.GetNumberedValueEntry(4).dimension, 12);
  // 6 is one past the last number and 0 is below the first; both give an empty entry and no error.
  EXPECT_EQ(registry.GetNumberedValueEntry(6).text, u"");
  EXPECT_EQ(registry.GetNumberedValueEntry(0).dimension, 0);
}

TEST_F(AttributeRegistryTest, IdListsComeBackAscendingWhateverTheDimension) {
  const int32_t x = registry.InternNumberedValue(7, u"x");
  const int32_t y = registry.InternNumberedValue(7, u"y");
  const int32_t values[] = {y, x};
  // The numbers are passed as 2, 1 and stored as 1, 2. The order given is not part of a list's
  // identity, so the ascending call below finds the same list.
  const int32_t list = registry.InternIdList(7, values, 2);
  // Lists count downwards from -1 and single values upwards from 1, so the sign tells the two
  // apart.
  EXPECT_EQ(list, -1);
  ASSERT_TRUE(registry.GetIdList(list));
  EXPECT_EQ(*registry.GetIdList(list), (std::vector<int32_t>{x, y}));
  const int32_t sorted[] = {x, y};
  EXPECT_EQ(registry.InternIdList(7, sorted, 2), list);
  EXPECT_EQ(registry.InternIdList(8, sorted, 2), -2);  // another dimension, another list
  // Zero, the number of a single value and a list number not yet given out all yield null.
  EXPECT_FALSE(registry.GetIdList(0));
  EXPECT_FALSE(registry.GetIdList(1));
  EXPECT_FALSE(registry.GetIdList(-3));
}

TEST_F(AttributeRegistryTest, ValuesOfADimensionAttribute) {
  AddDimension(u"color");
  AddDimension(u"size");
  registry.AddAttribute(u"plain", kAttributeString, kUserOwner);
  // The three values get the numbers 1, 2 and 3 across both dimensions. Filtering by dimension 1
  // leaves "red" and "blue" in the order of those numbers, not of the alphabet.
  registry.InternNumberedValue(1, u"red");
  registry.InternNumberedValue(2, u"large");
  registry.InternNumberedValue(1, u"blue");
  std::vector<WString> values = {u"stale"};
  registry.GetValuesForAttribute(u"color", values);
  EXPECT_EQ(values, (std::vector<WString>{u"red", u"blue"}));
  EXPECT_EQ(registry.GetDimensionName(2), u"size");
  EXPECT_EQ(ErrorCodeOf([&] { registry.GetValuesForAttribute(u"plain", values); }), kErrorNotADimension);
  // Emptied so that the next comparison cannot succeed on what the first listing left behind.
  values.clear();
  registry.GetValuesForAttribute(u"Color", values);
  EXPECT_EQ(values, (std::vector<WString>{u"red", u"blue"}));
  // An unknown name has an error of its own, apart from that of an attribute which exists without
  // being a dimension.
  EXPECT_EQ(ErrorCodeOf([&] { registry.GetValuesForAttribute(u"colour", values); }), kErrorNoSuchAttribute);
}

TEST_F(AttributeRegistryTest, ClearingKeepsOnlyUserAttributesRenumbered) {
  AddReserved();
  // This takes dimension 1 and pushes "color" to 2, and "crawled_date" after "__inserted" pushes
  // "title" to sort key 2. The clearing below therefore has gaps to close: "color" becomes 1 and
  // "title" key 0, shown as 0x100 because it is a string.
  AddDimension(u"crawled", u"web");
  AddSortable(u"crawled_date", kAttributeTime, u"web");
  AddDimension(u"color");
  AddSortable(u"title", kAttributeString);
  registry.AddAttribute(u"note", kAttributeString, u"web");
  // The second owner is what keeps this attribute; without it "note" would go with the other
  // crawled ones.
  registry.AddAttribute(u"note", kAttributeString, u"__user");
  registry.InternValue(u"v");
  registry.InternNumberedValue(2, u"red");

  registry.ClearAttributes();
  EXPECT_EQ(Names(), (std::vector<WString>{u"color", u"title", u"note"}));
  EXPECT_EQ(Find(u"color")->dimension, 1);
  EXPECT_EQ(registry.GetDimensionCount(), 1);
  EXPECT_EQ(registry.GetDimensionName(1), u"color");
  EXPECT_EQ(Sorted(), (std::map<WString, uint16_t>{{u"title", 0x100}}));
  EXPECT_EQ(registry.GetSortKeyCount(), 1);
  // Values and dimension values are emptied altogether, even those of an attribute that stays,
  // since their dimension numbers may no longer fit. Numbering then begins again at 0.
  EXPECT_EQ(registry.GetNumberedValueCount(), 0);
  EXPECT_TRUE(registry.CopyTables().values.empty());
  EXPECT_EQ(registry.InternValue(u"w"), 0);
}

TEST_F(AttributeRegistryTest, SortKeysAndDimensionsStopWhereASegmentDoes) {
  // Fills keys 0 to 127, so the next sortable attribute would need key 128.
  for (int i = 0; i < AttributeRegistry::kMaxSortKeys; ++i) {
    const WString name = u"s" + WidenLatin1(std::to_string(i));
    AddSortable(name.c_str(), kAttributeInteger);
  }
  EXPECT_EQ(Find(u"s127")->sortKey, 127);
  const int saves = host.saves;
  EXPECT_EQ(ErrorCodeOf([&] { AddSortable(u"one_more", kAttributeInteger); }), kErrorTooManySortableAttributes);
  EXPECT_FALSE(Find(u"one_more"));
  // A redefinition that would take a key is refused too, the old form kept.
  EXPECT_EQ(ErrorCodeOf([&] {
              // Only the third flag differs from the stored form, but a redefinition takes a new
              // key before the old one can be reused, and none is left. The check has to come
              // before the table is touched.
              registry.AddAttributeExclusive(u"s0", u"", true, true, true, kAttributeInteger, false, kUserOwner);
            }),
            kErrorTooManySortableAttributes);
  EXPECT_FALSE(Find(u"s0")->tokenized);
  // A removal numbers the keys from 0 again, which makes room.
  registry.RemoveAttribute(u"s5", kUserOwner);
  EXPECT_EQ(ErrorCodeOf([&] { AddSortable(u"one_more", kAttributeInteger); }), kNoError);
  EXPECT_EQ(Find(u"one_more")->sortKey, 127);
  // The removal and the add that succeeded each saved once; the two refused calls saved nothing.
  EXPECT_EQ(host.saves, saves + 2);

  // Dimensions have a count of their own, so the full set of sort keys does not stand in the way.
  for (int i = 0; i < AttributeRegistry::kMaxDimensions; ++i) {
    const WString name = u"d" + WidenLatin1(std::to_string(i));
    AddDimension(name.c_str());
  }
  EXPECT_EQ(ErrorCodeOf([&] { AddDimension(u"d32"); }), kErrorTooManyDimensions);
  EXPECT_FALSE(Find(u"d32"));
  EXPECT_EQ(registry.GetDimensionCount(), AttributeRegistry::kMaxDimensions);
}

}  // namespace
}  // namespace Toveld
