// The categorization model: its file, written so that a failure or a
// crash never leaves a cut model, read so that a cut model is refused, and
// its words and weights as built from a collection's index.
#include "search/categorize/CategorizationModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/ErrorCodes.h"
#include "runtime/RAMDirectory.h"
#include "search/CollectionSearch.h"
#include "search/categorize/CategorizationModelFile.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {
namespace {

const WString kModel(kCategorizationModelFile);
const WString kTemp(kCategorizationModelTempFile);

const std::vector<ModelEntry> kOldModel = {{u"apple", 1.5}, {u"pear", 0.25}};
const std::vector<ModelEntry> kNewModel = {{u"kiwi", 2.0}, {u"fig", 3.0}, {u"lime", 4.0}};

CategorizationWordMap MapOf(const std::vector<ModelEntry>& entries) {
  return CategorizationWordMap(entries.begin(), entries.end());
}

TEST(CategorizationModelFileTest, EntriesAreWordsWithLittleEndianDoubles) {
  Ref<RAMDirectory> folder = MakeRef<RAMDirectory>();
  WriteCategorizationModel(*folder, {{u"apple", 1.5}, {u"\u00e9t\u00e9", 0.25}});
  EXPECT_EQ(HexBytes(ReadAllBytes(*folder, kModel)),
            HexBytes(ParseHex("00 02  61 70 70 6C 65 00  00 00 00 00 00 00 F8 3F"
                              "  C3 A9 74 C3 A9 00  00 00 00 00 00 00 D0 3F")));
  EXPECT_FALSE(folder->FileExists(kTemp));

  // Reading stores every entry over what the map holds.
  CategorizationWordMap map{{u"apple", 9.0}, {u"plum", 1.0}};
  ASSERT_TRUE(ReadCategorizationModel(*folder, map));
  EXPECT_EQ(map, (CategorizationWordMap{{u"apple", 1.5}, {u"\u00e9t\u00e9", 0.25}, {u"plum", 1.0}}));

  WriteCategorizationModel(*folder, {});
  EXPECT_EQ(HexBytes(ReadAllBytes(*folder, kModel)), "00 00");
}

TEST(CategorizationModelFileTest, AMissingOrCutModelChangesNothing) {
  Ref<RAMDirectory> folder = MakeRef<RAMDirectory>();
  CategorizationWordMap map{{u"plum", 1.0}};
  EXPECT_FALSE(ReadCategorizationModel(*folder, map));

  // A count the file's length cannot hold is refused before anything is
  // taken, whether the file is cut inside an entry or claims billions.
  WriteCategorizationModel(*folder, kOldModel);
  Bytes whole = ReadAllBytes(*folder, kModel);
  for (const Bytes& bytes : {Bytes(whole.begin(), whole.end() - 3), ParseHex("00 FF FF FF FF 0F 61 00")}) {
    WriteAllBytes(*folder, kModel, bytes);
    EXPECT_EQ(ErrorCodeOf([&] { ReadCategorizationModel(*folder, map); }), kErrorCorruptFile);
    EXPECT_EQ(map, (CategorizationWordMap{{u"plum", 1.0}}));
  }
}

// A model that cannot be written whole leaves the old one, and no
// temporary.
TEST(CategorizationModelFileTest, AFailedWriteKeepsTheOldModel) {
  for (const Fault kind : {Fault::Create, Fault::Write, Fault::SyncFile, Fault::Rename}) {
    Ref<RAMDirectory> inner = MakeRef<RAMDirectory>();
    WriteCategorizationModel(*inner, kOldModel);
    Ref<FaultyDirectory> folder = MakeRef<FaultyDirectory>(inner);
    folder->FailAt(kind, 1);
    EXPECT_EQ(ErrorCodeOf([&] { WriteCategorizationModel(*folder, kNewModel); }), kErrorWriteBytes);
    EXPECT_TRUE(folder->Fired());
    CategorizationWordMap map;
    ASSERT_TRUE(ReadCategorizationModel(*inner, map));
    EXPECT_EQ(map, MapOf(kOldModel));
    EXPECT_FALSE(inner->FileExists(kTemp));
  }
}

// A crash at any point of a write leaves a whole model, the old or the new.
TEST(CategorizationModelFileTest, ACrashLeavesTheOldOrTheNewModel) {
  auto prepare = [](Ref<RAMDirectory>& inner, Ref<FaultyDirectory>& folder) {
    inner = MakeRef<RAMDirectory>();
    WriteCategorizationModel(*inner, kOldModel);
    folder = MakeRef<FaultyDirectory>(inner);
    folder->LoseUnsyncedWrites();
  };
  Ref<RAMDirectory> inner;
  Ref<FaultyDirectory> folder;
  prepare(inner, folder);
  WriteCategorizationModel(*folder, kNewModel);
  const int syncs = folder->Clock().Syncs();
  ASSERT_GT(syncs, 0);
  for (int n = 1; n <= syncs + 1; ++n) {
    SCOPED_TRACE(testing::Message() << "crash before sync " << n << " of " << syncs);
    prepare(inner, folder);
    folder->Clock().CrashBeforeSync(n);
    WriteCategorizationModel(*folder, kNewModel);
    folder->SimulateCrash();
    CategorizationWordMap map;
    ASSERT_TRUE(ReadCategorizationModel(*inner, map));
    if (n > syncs) {
      EXPECT_EQ(map, MapOf(kNewModel));
    } else {
      EXPECT_TRUE(map == MapOf(kOldModel) || map == MapOf(kNewModel));
    }
  }
}

// Builds models of a one-partition collection, whose document-number
// bound is its number of documents once optimized.
class CategorizationModelBuildTest : public testing::Test {
 protected:
  CategorizationModelBuildTest() { host.attributes.Define(u"__category", {.searchable = true}); }

  void Add(const WString& text, const std::vector<WString>& categories) {
    std::vector<std::pair<WString, WString>> attributes;
    for (const WString& category : categories) attributes.emplace_back(u"__category", category);
    ASSERT_EQ(host.AddDocument(text, NumberedUrl(next_++), attributes), 0);
  }

  // The model built (the collection flushes as it optimizes).
  CategorizationWordMap Build() {
    search.CreateCategorizationModel(0);
    CategorizationWordMap model;
    EXPECT_TRUE(ReadCategorizationModel(*host.GetDirectory(), model));
    return model;
  }

  TestSearchHost host{1};
  CollectionSearch search{host};

 private:
  int32_t next_ = 0;
};

TEST_F(CategorizationModelBuildTest, AWordOfOneWholeCategoryWeighsMostAndOtherKindsOfWordsAreNoCandidates) {
  // "the", "Zebra" and "42nd" are as tied to category a as "kiwi", but a
  // stop word, a word with capitals and a word beginning with a digit
  // never enter the model.
  Add(u"The kiwi Zebra 42nd. Alpha bravo charlie.", {u"a"});
  Add(u"The kiwi Zebra 42nd. Delta echo foxtrot.", {u"a"});
  Add(u"Golf hotel india juliet.", {u"b"});
  Add(u"Kilo lima mike november oscar.", {u"b"});
  const CategorizationWordMap model = Build();
  ASSERT_TRUE(model.contains(u"kiwi"));
  // k = C = df = 2 of N = 4: every product with a zero count vanishes.
  EXPECT_DOUBLE_EQ(model.at(u"kiwi"), 8.0 * std::log(2.0));
  for (const auto& [word, weight] : model) {
    EXPECT_NE(word, u"the");
    EXPECT_FALSE(word[0] >= u'0' && word[0] <= u'9');
    EXPECT_EQ(word, ToLower(word));
  }
  EXPECT_EQ(host.Uses(), 0);
}

TEST_F(CategorizationModelBuildTest, ADocumentOfTwoCategoriesCountsForBoth) {
  Add(u"Kiwi.", {u"a", u"b"});
  Add(u"Lime echo foxtrot golf hotel.", {u"a"});
  Add(u"Plum india juliet kilo lima.", {});
  Add(u"Fig mike november oscar papa.", {});
  const CategorizationWordMap model = Build();
  // Only in the one document of b: its association with b (k = C = 1)
  // beats that with a (k = 1 of C = 2).
  ASSERT_TRUE(model.contains(u"kiwi"));
  EXPECT_DOUBLE_EQ(model.at(u"kiwi"), CategoryAssociation(1, 1, 1, 4));
  EXPECT_GT(CategoryAssociation(1, 1, 1, 4), CategoryAssociation(1, 2, 1, 4));
}

TEST_F(CategorizationModelBuildTest, WithoutCategoriesEveryWordWeighsNothing) {
  Add(u"Alpha bravo charlie delta echo foxtrot golf hotel.", {});
  Add(u"India juliet kilo lima mike november oscar papa.", {});
  const CategorizationWordMap model = Build();
  // The first eighth of the candidates is kept all the same.
  EXPECT_GE(model.size(), 2u);
  for (const auto& [word, weight] : model) EXPECT_EQ(weight, 0.0);
}

TEST_F(CategorizationModelBuildTest, FewerThanEightCandidatesGiveAnEmptyModel) {
  Add(u"Kiwi.", {u"a"});
  Add(u"Fig.", {u"b"});
  EXPECT_TRUE(Build().empty());
  EXPECT_EQ(HexBytes(ReadAllBytes(*host.GetDirectory(), kModel)), "00 00");
}

TEST_F(CategorizationModelBuildTest, AnUnchangedIndexGivesTheSameFile) {
  for (int i = 0; i < 6; ++i) {
    Add(u"Alpha bravo charlie delta echo.", {u"a"});
    Add(u"Foxtrot golf hotel india juliet.", {u"b"});
  }
  Build();
  const Bytes first = ReadAllBytes(*host.GetDirectory(), kModel);
  Build();
  EXPECT_EQ(ReadAllBytes(*host.GetDirectory(), kModel), first);
}

TEST_F(CategorizationModelBuildTest, AnEmptyOrDisabledCollectionWritesNothing) {
  search.CreateCategorizationModel(0);
  EXPECT_FALSE(host.GetDirectory()->FileExists(kModel));
  EXPECT_EQ(host.Uses(), 0);

  Add(u"Kiwi.", {u"a"});
  host.SetDisabled(true);
  EXPECT_EQ(ErrorCodeOf([&] { search.CreateCategorizationModel(0); }), kErrorCollectionDisabled);
  EXPECT_FALSE(host.GetDirectory()->FileExists(kModel));
  EXPECT_EQ(host.Uses(), 0);
  EXPECT_EQ(GetThreadLogSink(), nullptr);
}

}  // namespace
}  // namespace Toveld::Testing
