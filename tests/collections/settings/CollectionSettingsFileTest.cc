// The collection settings file of version 18: what it holds, its bytes, and
// what a crash or an unreadable file leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "collections/settings/CollectionSettingsFile.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/ServerTree.h"
#include "tests/support/SettingsTestCollection.h"
#include "tests/support/SmallSettingsFile.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::Fault;
using Testing::FaultyDirectory;
using Testing::kNoError;
using Testing::SettingsTestCollection;

// Gives each test a folder of its own and a server tree whose general log can be read back. A test
// saves through one collection object and reads through another on the same folder, so whatever it
// finds has passed through the file. Files are also cut, renamed or replaced directly on disk to
// set up the states a crash or damage would leave.
class CollectionSettingsFileTest : public testing::Test {
 protected:
  // A new object starts with nothing read; a test has to call Load to see the file. Passing a
  // directory lets a test put one that fails on demand between the collection and the disk.
  std::unique_ptr<SettingsTestCollection> Open(Ref<Directory> directory = nullptr) {
    return std::make_unique<SettingsTestCollection>(folder.WidePath(), directory);
  }
  std::string Path(const std::string& name) const { return folder.Child(name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  std::string Bytes(const std::string& name) const { return ReadWholeFile(Path(name)); }
  // A partition folder beside the collection's own.
  WString PartitionFolder(const std::string& name) {
    std::filesystem::create_directories(Path(name));
    return WidenLatin1(Path(name));
  }
  // What the log says of the settings file that is damaged.
  std::string DamagedFileMessage() const {
    // Built from the same error the reader raises, so the tests follow its wording instead of
    // repeating it.
    return ToUtf8String(ServerRuntimeError(kErrorCorruptFile, WidenLatin1(Path("collections"))).message);
  }
  // A small saved collection with one crawler, one attribute and a
  // description.
  void SaveSmallCollection(const WString& description) {
    auto collection = Open();
    collection->index->OpenPartitions({collection->path});
    collection->crawlers.push_back({u"web", true});
    collection->settings.Description = description;
    // Must stay the last step: a new definition makes the registry save the settings, and that
    // save is what writes the file. A crawler or description set after it would be missing.
    collection->registry.AddAttribute(u"author", kAttributeString, kUserOwner);
  }

  ScopedServerTree server;
  TempFolder folder;
};

// Every field through a save and a new collection's read; saving what was
// read gives the same bytes again, so the sort keys a read numbers anew are
// the ones saved.
TEST_F(CollectionSettingsFileTest, RandomCollectionsSurviveASaveAndARead) {
  // Fixed seeds make a failure repeatable with the same standard library, and the trace names the
  // seed. Another library may draw other numbers from the same seed, as the distribution's method
  // is left open by the language.
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto number = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    auto coin = [&] { return number(0, 1) == 1; };
    auto text = [&](const char* stem) {
      // Latin-1, a unit of the BMP and a surrogate pair, sometimes.
      WString t = WidenLatin1(stem) + WidenLatin1(std::to_string(number(0, 999)));
      if (coin()) t += u"\u00e9\u4e2d";
      if (coin()) t += u"\U0001F600";
      return t;
    };

    // Removes the file and the partition folders of the seed before, so that each round starts
    // from an empty folder.
    std::filesystem::remove_all(folder.path());
    std::filesystem::create_directories(folder.path());
    std::vector<uint8_t> saved;
    {
      auto c = Open();
      std::vector<WString> partitions = {c->path};
      // Counts down, so two extra partitions are entered as p2, p1. A read that sorted them would
      // fail the comparison of the paths.
      for (int i = number(0, 2); i > 0; --i) partitions.push_back(PartitionFolder("p" + std::to_string(i)));
      c->index->OpenPartitions(partitions);
      CollectionSettings& s = c->settings;
      s.MaxSearchThreads = number(1, 64);
      s.AutoRelatedFeedback = coin();
      s.MaxDocumentAge = number(0, 5000);
      s.LogLevel = number(0, 3);
      s.MinPassageLength = number(1, 100);
      s.MaxPassageLength = number(100, 100000);
      s.LastPurgeTime = number(0, 2000000000);
      s.AllowEstimatedResultCount = coin();
      s.Description = text("description ");
      s.Index.WantRelatedWords = coin();
      s.Index.ExtraDataSize = number(0, 16);
      s.Index.IndexNoiseWords = coin();
      s.Index.UsesSentences = coin();
      s.Index.ReadOnly = coin();
      s.Index.AllowDuplicateDocuments = coin();
      s.Index.SaveDeltaInformation = coin();
      for (int i = number(0, 3); i > 0; --i) c->crawlers.push_back({WidenLatin1("crawler" + std::to_string(i)), true});
      for (int i = number(0, 3); i > 0; --i) c->tags.emplace_back(text("<s"), text("</e"));
      const WString owners[] = {u"__user", u"__internal", u"web"};
      for (int i = number(1, 12); i > 0; --i) {
        // A name may come up twice, and the second add may then be refused. That does no harm, as
        // the comparison is with the tables in memory and not with what was asked for.
        const WString name = text("attr");
        const WString& owner = owners[number(0, 2)];
        if (coin()) {
          c->registry.AddAttribute(name, number(0, 2), owner);
        } else {
          c->registry.AddAttributeExclusive(name, coin() ? text("search") : u"", coin(), coin(), coin(), number(0, 2),
                                            number(0, 3) == 0, owner);
        }
        // Joins as a second owner where the form agrees and is refused where it does not, so owner
        // lists of different lengths reach the file.
        if (coin()) c->registry.AddAttribute(name, kAttributeString, u"files");
      }
      std::vector<int32_t> values;
      for (int i = number(0, 20); i > 0; --i) values.push_back(c->registry.InternValue(text("value")));
      for (int32_t value : values) {
        // Releasing about half of the uses leaves free entries between used ones, and the file
        // must keep those gaps for the numbers to stay right.
        if (coin()) c->registry.ReleaseValue(value, true);
      }
      std::vector<int32_t> dimensionValues;
      for (int i = number(0, 6); i > 0; --i) dimensionValues.push_back(c->registry.InternNumberedValue(number(1, 3), text("dv")));
      // A list needs two numbers here, and fewer may have been drawn.
      if (dimensionValues.size() >= 2) c->registry.InternIdList(2, dimensionValues.data(), 2);
      // Fields set directly on the settings ask for no save, and new dimension values just wait as
      // pending, so the save is made explicitly.
      c->file.Save();
      const std::string bytes = Bytes("collections");
      // Copied now because the second collection overwrites the file further down.
      saved.assign(bytes.begin(), bytes.end());
      // The save writes beside the file and renames at the end, so a leftover under this name
      // would mean an unfinished save.
      EXPECT_FALSE(Exists("collections.new"));

      auto r = Open();
      ASSERT_TRUE(r->Load());
      EXPECT_EQ(r->PartitionPaths(), partitions);
      ASSERT_EQ(r->crawlers.size(), c->crawlers.size());
      for (size_t i = 0; i < c->crawlers.size(); ++i) {
        EXPECT_EQ(r->crawlers[i].name, c->crawlers[i].name);
        EXPECT_TRUE(r->crawlers[i].loaded);
      }
      EXPECT_EQ(r->tags, c->tags);
      const CollectionSettings& t = r->settings;
      EXPECT_EQ(t.MaxSearchThreads, s.MaxSearchThreads);
      EXPECT_EQ(t.AutoRelatedFeedback, s.AutoRelatedFeedback);
      EXPECT_EQ(t.MaxDocumentAge, s.MaxDocumentAge);
      EXPECT_EQ(t.LogLevel, s.LogLevel);
      EXPECT_EQ(t.MinPassageLength, s.MinPassageLength);
      EXPECT_EQ(t.MaxPassageLength, s.MaxPassageLength);
      EXPECT_EQ(t.LastPurgeTime, s.LastPurgeTime);
      EXPECT_EQ(t.AllowEstimatedResultCount, s.AllowEstimatedResultCount);
      EXPECT_EQ(t.Description, s.Description);
      EXPECT_EQ(t.Index.WantRelatedWords, s.Index.WantRelatedWords);
      EXPECT_EQ(t.Index.ExtraDataSize, s.Index.ExtraDataSize);
      EXPECT_EQ(t.Index.IndexNoiseWords, s.Index.IndexNoiseWords);
      EXPECT_EQ(t.Index.UsesSentences, s.Index.UsesSentences);
      EXPECT_EQ(t.Index.ReadOnly, s.Index.ReadOnly);
      EXPECT_EQ(t.Index.AllowDuplicateDocuments, s.Index.AllowDuplicateDocuments);
      EXPECT_EQ(t.Index.SaveDeltaInformation, s.Index.SaveDeltaInformation);

      const AttributeRegistry::Tables before = c->registry.CopyTables();
      const AttributeRegistry::Tables after = r->registry.CopyTables();
      // Stops the test here if the sizes differ, because the loop indexes both tables.
      ASSERT_EQ(after.definitions.size(), before.definitions.size());
      for (size_t i = 0; i < before.definitions.size(); ++i) {
        const AttributeDefinition& x = *before.definitions[i];
        const AttributeDefinition& y = *after.definitions[i];
        EXPECT_EQ(y.name, x.name);
        EXPECT_EQ(y.searchName, x.searchName);
        EXPECT_EQ(y.type, x.type);
        EXPECT_EQ(y.sortable, x.sortable);
        EXPECT_EQ(y.returnedWithResults, x.returnedWithResults);
        EXPECT_EQ(y.tokenized, x.tokenized);
        EXPECT_EQ(y.searchable, x.searchable);
        EXPECT_EQ(y.dimension, x.dimension);
        EXPECT_EQ(y.owners, x.owners);
        EXPECT_EQ(y.sortKey, x.sortKey);
      }
      EXPECT_EQ(r->registry.GetSortKeyCount(), c->registry.GetSortKeyCount());
      EXPECT_EQ(r->registry.GetDimensionCount(), c->registry.GetDimensionCount());
      for (int32_t d = 1; d <= c->registry.GetDimensionCount(); ++d) {
        EXPECT_EQ(r->registry.GetDimensionName(d), c->registry.GetDimensionName(d));
      }
      ASSERT_EQ(after.dimensions.values.size(), before.dimensions.values.size());
      for (size_t i = 0; i < before.dimensions.values.size(); ++i) {
        EXPECT_EQ(after.dimensions.values[i].text, before.dimensions.values[i].text);
        EXPECT_EQ(after.dimensions.values[i].dimension, before.dimensions.values[i].dimension);
      }
      ASSERT_EQ(after.dimensions.idLists.size(), before.dimensions.idLists.size());
      for (size_t i = 0; i < before.dimensions.idLists.size(); ++i) {
        EXPECT_EQ(after.dimensions.idLists[i].dimension, before.dimensions.idLists[i].dimension);
        // Each registry owns its own vector, so the contents are compared and not the pointers.
        EXPECT_EQ(*after.dimensions.idLists[i].values, *before.dimensions.idLists[i].values);
      }
      ASSERT_EQ(after.values.size(), before.values.size());
      for (size_t i = 0; i < before.values.size(); ++i) {
        EXPECT_EQ(after.values[i].uses, before.values[i].uses);
        EXPECT_EQ(after.values[i].rank, before.values[i].rank);
        EXPECT_EQ(after.values[i].text, before.values[i].text);
      }
      // Written again: byte for byte the same file.
      r->file.Save();
      const std::string rewritten = Bytes("collections");
      // This catches what the field checks would miss, such as a value that is read, defaulted and
      // then written differently.
      EXPECT_EQ(HexBytes(ByteVector(rewritten.begin(), rewritten.end())), HexBytes(saved));
      // The interned numbers go on where they were.
      for (size_t i = 0; i < before.values.size(); ++i) {
        // A free entry stands for no value any more, so interning its text need not return this
        // number.
        if (before.values[i].uses == 0) continue;
        EXPECT_EQ(r->registry.InternValue(before.values[i].text), static_cast<int32_t>(i));
      }
      for (size_t i = 0; i < before.dimensions.values.size(); ++i) {
        const NumberedValueEntry& value = before.dimensions.values[i];
        // Dimension values are numbered from 1, so table position 0 is number 1; the plain values
        // above are numbered from 0.
        EXPECT_EQ(r->registry.InternNumberedValue(value.dimension, value.text), static_cast<int32_t>(i + 1));
      }
    }
  }
}

TEST_F(CollectionSettingsFileTest, GoldenFileOfVersion18) {
  {
    auto c = Open();
    c->index->OpenPartitions({c->path});
    c->crawlers.push_back({u"web", true});
    c->settings.LogLevel = 1;
    c->settings.Description = u"d";
    c->tags.emplace_back(u"<a>", u"</a>");
    c->registry.AddAttributeExclusive(u"Color", u"", false, false, false, kAttributeString, true, kUserOwner);
    c->registry.AddAttributeExclusive(u"t", u"", true, true, false, kAttributeString, false, kUserOwner);
    c->registry.InternNumberedValue(1, u"red");
    c->registry.InternNumberedValue(1, u"blue");
    // Passed in descending order on purpose: the file must hold 1 before 2.
    const int32_t values[] = {2, 1};
    c->registry.InternIdList(1, values, 2);
    const int32_t b = c->registry.InternValue(u"b");
    c->registry.InternValue(u"a");
    // Frees entry 0. "a" keeps number 1 and moves from rank 1 to rank 0, which gives the file both
    // a free and a used entry.
    c->registry.ReleaseValue(b, false);
    c->file.Save();
  }
  // The version is four bytes with the highest first, while the members of an id list are four
  // bytes with the lowest first. Other numbers take seven bits a byte, lowest first, with the top
  // bit set while more follow: 80 02 is 0 + 2 * 128 = 256, the 0x100 of a string with key 0, and
  // AC 02 is 44 + 256 = 300. The length 3 of the id list counts its dimension along with its two
  // values. A free value entry is a single zero without rank or text.
  const ByteVector expected = ParseHex(
      "00 00 00 12"                                         // version 18
      "01"                                                  // MaxSearchThreads
      "00"                                                  // no partition after the folder
      "01 77 65 62 00"                                      // crawler "web"
      "01"                                                  // log level
      "02"                                                  // definitions
      "63 6F 6C 6F 72 00 63 6F 6C 6F 72 00"                 //   color, color
      "00 01 00 00 00 01 00 01 5F 5F 75 73 65 72 00"        //   dimension 1, owner __user
      "74 00 74 00 01 01 01 00 00 00 80 02"                 //   t, sortable string: key 0x100
      "01 5F 5F 75 73 65 72 00"                             //   owner __user
      "64 00"                                               // description
      "01 3C 61 3E 00 3C 2F 61 3E 00"                       // tag pair <a> </a>
      "01 01 00 01"                                         // related, feedback, extra, sentences
      "01"                                                  // dimension counter
      "02 72 65 64 00 01 62 6C 75 65 00 01"                 // red and blue of dimension 1
      "01 03 01 00 00 00 01 00 00 00 02 00 00 00"           // id list: dimension 1, values 1 2
      "00"                                                  // MaxDocumentAge
      "02 00 01 00 61 00"                                   // a free entry; "a" used once, rank 0
      "01 32 AC 02 00 00 00 00 01");                        // noise, 50, 300, flags, purge 0, estimate
  const std::string bytes = Bytes("collections");
  // Compared as hex text so that a failure shows which bytes differ.
  EXPECT_EQ(HexBytes(ByteVector(bytes.begin(), bytes.end())), HexBytes(expected));
}

TEST_F(CollectionSettingsFileTest, NoFileAndNoPartitionWriteZeroPartitions) {
  auto c = Open();
  // A missing file is reported by the return value, and the attempt to read must not create one.
  EXPECT_FALSE(c->Load());
  EXPECT_FALSE(Exists("collections"));
  c->file.Save();
  const std::string bytes = Bytes("collections");
  ASSERT_GT(bytes.size(), 6u);
  // Four bytes of version, one for MaxSearchThreads and a zero for the partitions. The length is
  // given explicitly because a string built from the literal alone would end at its first zero
  // byte.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\0\0\0\x12\x01\x00", 6));
}

TEST_F(CollectionSettingsFileTest, ALoneNewFileIsPutInPlaceAndRead) {
  SaveSmallCollection(u"from the new file");
  // Sets up a stop between the removal of the old file and the renaming of the new one: the new
  // file is complete but does not yet have its final name.
  std::filesystem::rename(Path("collections"), Path("collections.new"));
  auto c = Open();
  ASSERT_TRUE(c->Load());
  EXPECT_EQ(c->settings.Description, u"from the new file");
  EXPECT_TRUE(Exists("collections"));
  EXPECT_FALSE(Exists("collections.new"));
}

TEST_F(CollectionSettingsFileTest, ACutNewFileBesideTheFileIsNotRead) {
  SaveSmallCollection(u"a longer description of the second file");
  const std::string newer = Bytes("collections");
  // Saved second so that this is the file in place; the bytes of the first save serve just to make
  // the cut copy.
  SaveSmallCollection(u"good");
  // With both names present the reader must stay with the file in place, since the one beside it
  // may be half written, as here.
  WriteWholeFile(Path("collections.new"), newer.substr(0, newer.size() / 2));
  auto c = Open();
  ASSERT_TRUE(c->Load());
  EXPECT_EQ(c->settings.Description, u"good");
}

TEST_F(CollectionSettingsFileTest, AFailedReadKeepsTheFileAsBadBeforeTheNextSave) {
  SaveSmallCollection(u"description");
  // The uncut bytes show where the description starts, so the cut does not depend on the lengths
  // of the fields before it.
  const std::string whole = Bytes("collections");
  // Cut inside the description, after the crawler was loaded.
  const std::string cut = whole.substr(0, whole.find("description") + 3);
  WriteWholeFile(Path("collections"), cut);
  {
    auto c = Open();
    // Makes the loading crawler ask for a save in the middle of the read, when the tables are only
    // partly filled.
    c->saveWhenCrawlerLoads = true;
    EXPECT_FALSE(c->Load());
    EXPECT_NE(server.GeneralLogLines().find("Error reading collection Test: " + DamagedFileMessage() + "\n"),
              std::string::npos)
        << server.GeneralLogLines();
    // The save the crawler asked for while the file was read is carried out
    // once the read has failed: the unreadable file goes aside first.
    EXPECT_EQ(Bytes("collections.bad"), cut);
    EXPECT_NE(server.GeneralLogLines().find("collections.bad"), std::string::npos);
    // What was read before the cut stays in memory, and so the crawler is still in the file that
    // the later save writes.
    ASSERT_EQ(c->crawlers.size(), 1u);
    EXPECT_TRUE(c->crawlers[0].loaded);
    // Later saves keep the one copy.
    c->settings.Description = u"later";
    c->file.Save();
    // By now the file in place is one the collection wrote itself. Moving that aside would replace
    // the copy of the unreadable file, the only one left of it.
    EXPECT_EQ(Bytes("collections.bad"), cut);
  }
  auto reopened = Open();
  ASSERT_TRUE(reopened->Load());
  EXPECT_EQ(reopened->settings.Description, u"later");
  ASSERT_EQ(reopened->crawlers.size(), 1u);
}

// A count of more items than the rest of the file holds, or a dimension
// counter beyond what a collection ever gives, is a damaged file: the read
// refuses it with its cause before anything is sized by the count (a
// dimension counter of 268,437,620 made 8.4 GB of empty names). The file
// whole reads.
TEST_F(CollectionSettingsFileTest, ADamagedCountIsRefusedBeforeAnythingIsSizedByIt) {
  using Testing::SettingsFileCount;
  using Testing::SmallSettingsFile;
  // The undamaged file must be readable first, otherwise each refusal below could have a cause
  // other than the changed count.
  WriteWholeFile(Path("collections"), SmallSettingsFile());
  {
    auto whole = Open();
    ASSERT_TRUE(whole->Load());
    EXPECT_EQ(whole->registry.GetDimensionCount(), 1);
    EXPECT_EQ(whole->registry.GetNumberedValueCount(), 2);
  }
  constexpr uint32_t kDamaged = 268437620;
  // Each row changes one count in the small file. Most use a huge number; 40 definitions and one
  // dimension beyond the limit check that the bounds are close and do not just stop absurd sizes.
  const struct {
    const char* what;
    SettingsFileCount count;
    uint32_t value;
  } rows[] = {
      {"partitions", SettingsFileCount::kPartitions, kDamaged},
      {"crawlers", SettingsFileCount::kCrawlers, kDamaged},
      {"definitions", SettingsFileCount::kDefinitions, kDamaged},
      {"definitions, one more than fit", SettingsFileCount::kDefinitions, 40},
      {"owners", SettingsFileCount::kOwners, kDamaged},
      {"tag pairs", SettingsFileCount::kTagPairs, kDamaged},
      {"dimension counter", SettingsFileCount::kDimensionCounter, kDamaged},
      {"dimension counter of a million", SettingsFileCount::kDimensionCounter, 1000000},
      {"dimension counter one beyond the most", SettingsFileCount::kDimensionCounter,
       AttributeRegistry::kMaxDimensions + 1},
      {"dimension values", SettingsFileCount::kDimensionValues, kDamaged},
      {"id lists", SettingsFileCount::kIdLists, kDamaged},
      {"id list elements", SettingsFileCount::kIdListElements, kDamaged},
      {"value entries", SettingsFileCount::kValueEntries, kDamaged},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts without a copy set aside by an earlier one.
    std::filesystem::remove(Path("collections.bad"));
    WriteWholeFile(Path("collections"), SmallSettingsFile(row.count, row.value));
    // The log grows over all rows, so its length is noted and just the part added by this read is
    // compared.
    const size_t logged = server.GeneralLogLines().size();
    auto c = Open();
    EXPECT_FALSE(c->Load());
    // Equality, not a search: the read must log this one line and nothing else.
    EXPECT_EQ(server.GeneralLogLines().substr(logged), "Error reading collection Test: " + DamagedFileMessage() + "\n");
    // The small file defines one dimension, so the registry may hold that one or none, depending
    // on how far the read came, but never a number taken from the damaged counter.
    EXPECT_LE(c->registry.GetDimensionCount(), 1);
  }
}

TEST_F(CollectionSettingsFileTest, ASaveRequestedDuringAGoodReadIsDropped) {
  SaveSmallCollection(u"description");
  const std::string before = Bytes("collections");
  auto c = Open();
  c->saveWhenCrawlerLoads = true;
  ASSERT_TRUE(c->Load());
  // Shows that the request really was made; without it the unchanged file would prove nothing. A
  // save carried out at that moment would have written the tables half read.
  EXPECT_EQ(c->saveRequests, 1);
  EXPECT_EQ(Bytes("collections"), before);
  EXPECT_FALSE(Exists("collections.bad"));
  EXPECT_FALSE(Exists("collections.new"));
}

TEST_F(CollectionSettingsFileTest, ACrawlerThatCannotBeLoadedIsEnteredWithoutOne) {
  {
    auto c = Open();
    c->index->OpenPartitions({c->path});
    c->crawlers = {{u"web", true}, {u"broken", true}, {u"../outside", true}};
    c->file.Save();
  }
  auto c = Open();
  // Makes the loading of this one crawler fail, while its name in the file is quite ordinary.
  c->unloadable.insert(u"broken");
  // A crawler that fails does not make the read fail, and the crawler after it is still entered.
  ASSERT_TRUE(c->Load());
  // The names stay in the list in file order even where nothing could be loaded, which the flags
  // below tell apart.
  ASSERT_EQ(c->crawlers.size(), 3u);
  EXPECT_TRUE(c->crawlers[0].loaded);
  EXPECT_FALSE(c->crawlers[1].loaded);
  EXPECT_FALSE(c->crawlers[2].loaded);  // a name that would leave the folder is never loaded
  const std::string log = server.GeneralLogLines();
  EXPECT_NE(log.find("In Collection Test couldn't create crawler broken\n"), std::string::npos);
  EXPECT_NE(log.find("In Collection Test couldn't create crawler ../outside\n"), std::string::npos);
}

// Every write, sync, rename and creation of a save failing in turn: the
// save raises and the file in place is the old one, or the save completes.
TEST_F(CollectionSettingsFileTest, AFailingSaveLeavesTheOldFileInUse) {
  SaveSmallCollection(u"old");
  const std::string old = Bytes("collections");
  // Wraps a real directory on the same folder, so operations reach the disk until a fault is set.
  Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(MakeRef<FSDirectory>(folder.WidePath(), false));
  auto c = Open(faulty);
  ASSERT_TRUE(c->Load());
  c->settings.Description = u"new";
  // Forgets what the load did, so that the counts cover exactly one save.
  faulty->ResetCounts();
  // A save without faults comes first. It gives the bytes a completed save must produce and the
  // number of operations of each kind.
  c->file.Save();
  const std::string saved = Bytes("collections");
  // Written past the faulty directory, so that it neither counts nor fails.
  WriteWholeFile(Path("collections"), old);
  const Fault kinds[] = {Fault::Create, Fault::Write, Fault::SyncFile, Fault::Rename, Fault::SyncFolder};
  for (Fault kind : kinds) {
    const int count = faulty->Count(kind);
    // Counts from 1 to the number seen in the good save, so each operation of the kind fails once.
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(kind) << " #" << nth);
      faulty->FailAt(kind, nth);
      const int32_t code = ErrorCodeOf([&] { c->file.Save(); });
      // Ends the fault before the checks, so that the next round begins with a working directory.
      faulty->Heal();
      if (code == kNoError) {
        // A save may get past a fault, but one that reports success must have written the whole
        // new file.
        EXPECT_EQ(Bytes("collections"), saved);
      } else {
        EXPECT_EQ(code, kErrorWriteBytes);
        const std::string now = Bytes("collections");
        // The folder is synced around the rename, so when that sync fails the new file may already
        // be in place. Both contents are accepted there, each of them whole; for the other faults
        // it must be the old file.
        EXPECT_TRUE(now == old || (kind == Fault::SyncFolder && now == saved));
        // A failed save also removes its unfinished file, so nothing is left for a later read to
        // find.
        EXPECT_FALSE(Exists("collections.new"));
      }
      // Puts the old file back, because a save that completed would otherwise leave the next round
      // starting from the new one.
      WriteWholeFile(Path("collections"), old);
    }
  }
}

}  // namespace
}  // namespace Toveld
