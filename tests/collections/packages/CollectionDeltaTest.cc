// Delta and purge packages between two collections: what a package holds
// for each kind of change, that a collection that applies it then holds
// exactly the sender's live documents with their stored attributes, sort
// values and dimension values (also after its settings are saved again),
// and that no working folder outlives an operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "collections/documents/Document.h"
#include "collections/packages/CollectionDelta.h"
#include "collections/packages/PackageLimits.h"
#include "index/DimensionCounts.h"
#include "index/IDimData.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "tests/support/DeltaTestCollection.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/ServerTree.h"
#include "tests/support/SmallSettingsFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipFiles.h"

namespace Toveld {
namespace {

using Testing::DeltaTestCollection;
using Testing::ErrorCodeOf;
using Testing::Fault;
using Testing::FaultyDirectory;
using Testing::ListZip;
using Testing::TestSystem;

class CollectionDeltaTest : public testing::Test {
 protected:
  // The collection in the folder `name`, with the attributes the test
  // documents carry when `define`: an interned string sort key, a
  // dimension and an integer sort key.
  std::unique_ptr<DeltaTestCollection> Open(const std::string& name, bool define = true) {
    std::filesystem::create_directories(folder.Child(name));
    auto collection = std::make_unique<DeltaTestCollection>(WidenLatin1(folder.Child(name)), system);
    collection->settings.Index.SaveDeltaInformation = true;
    if (define) {
      collection->registry.AddAttributeExclusive(u"author", u"author", true, true, false, kAttributeString, false,
                                                 kUserOwner);
      collection->registry.AddAttributeExclusive(u"colour", u"colour", true, false, false, kAttributeString, true,
                                                 kUserOwner);
      collection->registry.AddAttributeExclusive(u"pages", u"pages", true, true, false, kAttributeInteger, false,
                                                 kUserOwner);
    }
    return collection;
  }
  static WString Url(int i) { return FormatWide(u"http://doc/%d", i); }
  // Adds document i, inserted at `when`, and waits until it is indexed.
  void Add(DeltaTestCollection& collection, int i, int32_t when, const WString& author, const WString& colour) {
    system.now = when;
    auto* document = new Document(FormatWide(u"word%d common", i).c_str(), 0);
    document->AddStringAttribute(u"__url", Url(i).c_str());
    document->AddStringAttribute(u"author", author.c_str());
    document->AddStringAttribute(u"colour", colour.c_str());
    document->AddIntegerAttribute(u"pages", 10 * i);
    ASSERT_EQ(collection.index->AddDocument(document), IndexManager::kAddAccepted);
    collection.index->Flush(false);
  }
  std::string Package() const { return folder.Child("package.zip"); }
  WString WidePackage() const { return WidenLatin1(Package()); }
  std::set<std::string> PackageEntries() const {
    std::set<std::string> names;
    for (const Testing::ZipEntryInfo& entry : ListZip(Package())) names.insert(entry.name);
    return names;
  }
  // True when the collection folder holds no working folder.
  bool NoWorkingFolder(const std::string& name) const {
    for (const auto& entry : std::filesystem::directory_iterator(folder.Child(name))) {
      if (entry.path().filename().string().starts_with("delta")) return false;
    }
    return true;
  }

  // One line per live document, in document order: its stored attributes,
  // every sort value (a string attribute's rank with its text), and its
  // dimension values, as the collection's index readers and registry give
  // them.
  static std::vector<std::string> Snapshot(DeltaTestCollection& collection) {
    std::vector<std::string> lines;
    const Ref<IIndex> index = collection.index->GetIndexReader();
    if (!index) return lines;
    const Ref<IDocDataReader> data = index->GetDocDataReader();
    const Ref<IDimData> dimensions = index->GetDimData();
    std::map<WString, uint16_t> sorted;
    collection.registry.ListSorted(sorted);
    const int32_t dimensionCount = collection.registry.GetDimensionCount();
    const int32_t valueCount = collection.registry.GetNumberedValueCount();
    for (int document = 0; document < index->GetMaxDocument(); ++document) {
      if (index->GetDocumentState(document) != kDocumentLive) continue;
      std::string line;
      std::vector<Ref<DocAttribute>> attributes;
      data->GetAttributes(document, attributes);
      for (const Ref<DocAttribute>& attribute : attributes) {
        line += ToUtf8String(attribute->name) + "=" + ToUtf8String(attribute->value) + " ";
      }
      for (const auto& [name, key] : sorted) {
        line += ToUtf8String(name) + ":" + std::to_string(data->GetSortValue(document, key)) + " ";
      }
      std::vector<uint16_t> table(static_cast<size_t>(dimensionCount * valueCount), 0);
      std::vector<std::vector<TopicInformation>> topics(static_cast<size_t>(dimensionCount));
      int32_t results = 0;
      DimensionCounts counts(table, valueCount, results, topics);
      if (dimensions) dimensions->CountDocument(document, counts);
      for (const std::vector<TopicInformation>& dimension : topics) {
        for (const TopicInformation& topic : dimension) {
          line += "dim " + ToUtf8String(topic.name) + "#" + std::to_string(topic.topicId) + " ";
        }
      }
      lines.push_back(line);
    }
    return lines;
  }
  // The registry's value and dimension-value texts, in number order.
  static std::vector<std::string> Tables(DeltaTestCollection& collection) {
    const AttributeRegistry::Tables tables = collection.registry.CopyTables();
    std::vector<std::string> texts;
    for (const Ref<AttributeDefinition>& definition : tables.definitions) {
      texts.push_back("def " + ToUtf8String(definition->name) + " " + std::to_string(definition->sortKey) + " " +
                      std::to_string(definition->dimension));
    }
    for (const AttributeValueTable::Entry& entry : tables.values) {
      texts.push_back("value " + ToUtf8String(entry.text) + " " + std::to_string(entry.rank));
    }
    for (const NumberedValueEntry& value : tables.dimensions.values) {
      texts.push_back("dimension value " + ToUtf8String(value.text) + " " + std::to_string(value.dimension));
    }
    return texts;
  }

  ScopedServerTree server;
  TempFolder folder;
  // Before every collection, which read its clock and language processors.
  TestSystem system;
  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
};

TEST_F(CollectionDeltaTest, NothingInsertedOrDeletedSinceTheTimeWritesNoPackage) {
  auto a = Open("a");
  Add(*a, 0, 1000, u"Ann", u"red");
  Add(*a, 1, 1001, u"Bob", u"blue");

  EXPECT_EQ(BuildCollectionDelta(*a, 1001, WidePackage()), kDeltaNothingChanged);
  EXPECT_FALSE(std::filesystem::exists(Package()));
  EXPECT_TRUE(NoWorkingFolder("a"));

  // One second earlier the newer document is in it.
  EXPECT_EQ(BuildCollectionDelta(*a, 1000, WidePackage()), kDeltaWritten);
  EXPECT_TRUE(PackageEntries().count("en0segments"));
  EXPECT_FALSE(PackageEntries().count("purge"));
  EXPECT_TRUE(NoWorkingFolder("a"));
}

TEST_F(CollectionDeltaTest, APurgePackageReplacesEveryDocumentOfTheReceiver) {
  auto a = Open("a");
  Add(*a, 0, 1000, u"Ann", u"red");
  Add(*a, 1, 1001, u"Bob", u"blue");
  Add(*a, 2, 1002, u"Ann", u"green");
  a->settings.LastPurgeTime = 1500;

  // At (and before) the last purge every document goes, whatever its time.
  ASSERT_EQ(BuildCollectionDelta(*a, 1500, WidePackage()), kDeltaWritten);
  const std::set<std::string> entries = PackageEntries();
  EXPECT_TRUE(entries.count("purge"));
  EXPECT_TRUE(entries.count("collections"));
  EXPECT_TRUE(entries.count("en0segments"));
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& name) {
    return name.ends_with(".frq");
  }));
  for (const std::string& name : entries) EXPECT_EQ(name.find('/'), std::string::npos) << name;

  auto b = Open("b");
  Add(*b, 10, 900, u"Zed", u"black");
  Add(*b, 11, 901, u"Yan", u"white");
  ApplyCollectionDelta(*b, WidePackage());

  EXPECT_EQ(Snapshot(*b), Snapshot(*a));
  EXPECT_EQ(Snapshot(*b).size(), 3u);
  EXPECT_TRUE(NoWorkingFolder("b"));
}

TEST_F(CollectionDeltaTest, ADeltaOfDeletionsOnlyHoldsTheirListAndTheSettings) {
  auto a = Open("a");
  Add(*a, 0, 1000, u"Ann", u"red");
  Add(*a, 1, 1001, u"Bob", u"blue");
  system.now = 2000;
  a->index->RemoveDocument(Url(1));

  ASSERT_EQ(BuildCollectionDelta(*a, 1500, WidePackage()), kDeltaWritten);
  EXPECT_EQ(PackageEntries(), (std::set<std::string>{"Deleted.txt", "collections"}));
}

// B starts empty, takes A's first package, and then, as an earlier replica,
// a delta of A's later inserts and deletions with new values.
TEST_F(CollectionDeltaTest, AReceiverHoldsExactlyTheSendersDocumentsAfterEachPackage) {
  auto a = Open("a");
  Add(*a, 0, 1000, u"Mia", u"red");
  Add(*a, 1, 1001, u"Bob", u"blue");
  Add(*a, 2, 1002, u"Mia", u"red");
  Add(*a, 3, 1003, u"Cy", u"green");
  auto b = Open("b", false);

  ASSERT_EQ(BuildCollectionDelta(*a, 500, WidePackage()), kDeltaWritten);
  ApplyCollectionDelta(*b, WidePackage());
  EXPECT_EQ(Snapshot(*b), Snapshot(*a));
  EXPECT_EQ(Tables(*b), Tables(*a));

  system.now = 3000;
  a->index->RemoveDocument(Url(1));
  // New texts take new value numbers and ranks that sort before the old.
  Add(*a, 4, 3001, u"Al", u"amber");
  Add(*a, 5, 3002, u"Mia", u"violet");
  ASSERT_EQ(BuildCollectionDelta(*a, 2500, WidePackage()), kDeltaWritten);
  EXPECT_FALSE(PackageEntries().count("purge"));
  ApplyCollectionDelta(*b, WidePackage());

  const std::vector<std::string> expected = Snapshot(*a);
  ASSERT_EQ(expected.size(), 5u);
  EXPECT_EQ(Snapshot(*b), expected);
  EXPECT_EQ(Tables(*b), Tables(*a));
  EXPECT_TRUE(NoWorkingFolder("a"));
  EXPECT_TRUE(NoWorkingFolder("b"));

  // A save keeps the package's tables: B read back holds the same.
  b->file.Save();
  b.reset();
  auto reopened = Open("b", false);
  EXPECT_EQ(Snapshot(*reopened), expected);
  EXPECT_EQ(Tables(*reopened), Tables(*a));
}

// A purge package whose settings file or segments are damaged fails its
// check before the purge: the receiver keeps its documents, its registry,
// its settings file and its purge time.
TEST_F(CollectionDeltaTest, APackageThatFailsItsCheckLeavesTheCollectionAsItWas) {
  auto a = Open("a");
  Add(*a, 0, 1000, u"Ann", u"red");
  Add(*a, 1, 1001, u"Bob", u"blue");
  a->settings.LastPurgeTime = 1500;
  ASSERT_EQ(BuildCollectionDelta(*a, 1500, WidePackage()), kDeltaWritten);
  std::vector<Testing::ZipEntry> entries;
  for (const Testing::ZipEntryInfo& entry : ListZip(Package())) {
    entries.emplace_back(entry.name, Testing::ReadZipEntry(Package(), entry.name));
  }

  auto b = Open("b");
  Add(*b, 10, 900, u"Zed", u"black");
  Add(*b, 11, 901, u"Yan", u"white");
  Add(*b, 12, 902, u"Xia", u"grey");
  b->settings.LastPurgeTime = 800;
  b->file.Save();
  const std::vector<std::string> documents = Snapshot(*b);
  ASSERT_EQ(documents.size(), 3u);
  const std::vector<std::string> tables = Tables(*b);
  const std::string settingsFile = ReadWholeFile(folder.Child("b/collections"));

  struct Case {
    const char* what;
    std::function<bool(const std::string&)> entry;
    std::function<std::string(const std::string&)> damage;
    int32_t error;
  };
  const auto cutShort = [](const std::string& content) { return content.substr(0, content.size() / 2); };
  const std::vector<Case> cases = {
      {"its settings file cut short", [](const std::string& name) { return name == "collections"; }, cutShort,
       kErrorReadFile},
      // Refused before a million dimension names are made.
      {"its settings file with a damaged dimension counter",
       [](const std::string& name) { return name == "collections"; },
       [](const std::string&) {
         return Testing::SmallSettingsFile(Testing::SettingsFileCount::kDimensionCounter, 1000000);
       },
       kErrorReadFile},
      {"its segments list cut short", [](const std::string& name) { return name == "en0segments"; }, cutShort,
       kErrorCorruptFile},
      {"a segment's document data overwritten", [](const std::string& name) { return name.ends_with(".ddi"); },
       [](const std::string&) { return std::string("not a compound file"); }, kErrorCorruptFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Testing::ZipEntry> damaged = entries;
    size_t hits = 0;
    for (Testing::ZipEntry& entry : damaged) {
      if (!c.entry(entry.first)) continue;
      entry.second = c.damage(entry.second);
      ++hits;
    }
    ASSERT_EQ(hits, 1u);
    Testing::WriteZip(Package(), damaged);
    EXPECT_EQ(ErrorCodeOf([&] { ApplyCollectionDelta(*b, WidePackage()); }), c.error);
    EXPECT_EQ(Snapshot(*b), documents);
    EXPECT_EQ(Tables(*b), tables);
    EXPECT_EQ(b->settings.LastPurgeTime, 800);
    EXPECT_EQ(ReadWholeFile(folder.Child("b/collections")), settingsFile);
    EXPECT_TRUE(NoWorkingFolder("b"));
  }
  EXPECT_EQ(ErrorCodeOf([&] {
              Testing::WriteZip(Package(), entries);
              ApplyCollectionDelta(*b, WidePackage());
            }),
            Testing::kNoError)
      << "the package whole";
  EXPECT_EQ(Snapshot(*b), Snapshot(*a));
}

// What a package may unpack to is bounded by the receiver's limit and by
// its disk's free space less the margin; past either bound it is refused
// (before anything is written: PackageArchiveTest). One deflated run of
// zeros stands for a package that unpacks to far more than it takes.
TEST_F(CollectionDeltaTest, APackageThatWouldUnpackBeyondItsRoomIsRefused) {
  auto b = Open("b");
  Add(*b, 10, 900, u"Zed", u"black");
  const std::vector<std::string> documents = Snapshot(*b);
  constexpr uint64_t kMiB = 1 << 20;
  Testing::WriteZip(Package(), {{"zeros", std::string(2 * kMiB, '\0')}});
  ASSERT_LT(std::filesystem::file_size(Package()), 64u * 1024);
  const std::string twoHalves = folder.Child("halves.zip");
  Testing::WriteZip(twoHalves, {{"first", std::string(kMiB / 2 + 1, '\0')}, {"second", std::string(kMiB / 2, '\0')}});

  struct Case {
    const char* what;
    std::string package;
    uint64_t limit;
    uint64_t freeBytes;
    bool refused;
  };
  const uint64_t margin = b->packageLimits.freeSpaceMargin;
  const std::vector<Case> cases = {
      {"an entry beyond the limit", Package(), kMiB, TestSystem::kFileSystemSpace, true},
      {"entries beyond the limit together", twoHalves, kMiB, TestSystem::kFileSystemSpace, true},
      {"within the limit", Package(), 2 * kMiB, TestSystem::kFileSystemSpace, false},
      {"beyond the free space less the margin", Package(), PackageLimits::kDefaultMaxPackageBytes,
       margin + kMiB, true},
      {"a disk with less free space than the margin", Package(), PackageLimits::kDefaultMaxPackageBytes, margin / 2,
       true},
      {"within the free space less the margin", Package(), PackageLimits::kDefaultMaxPackageBytes,
       margin + 2 * kMiB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b->packageLimits.maxPackageBytes = c.limit;
    system.freeBytes = c.freeBytes;
    WString message;
    const int32_t code = ErrorCodeOf([&] { ApplyCollectionDelta(*b, WidenLatin1(c.package)); }, &message);
    if (c.refused) {
      EXPECT_EQ(code, kErrorReadPackage);
      EXPECT_NE(message.find(u"would unpack to more than"), WString::npos) << ToUtf8String(message);
    } else {
      EXPECT_EQ(code, Testing::kNoError) << ToUtf8String(message);
    }
    EXPECT_EQ(Snapshot(*b), documents);
    EXPECT_TRUE(NoWorkingFolder("b"));
  }
}

TEST_F(CollectionDeltaTest, NoWorkingFolderOutlivesAFailure) {
  auto a = Open("a");
  Add(*a, 0, 1000, u"Ann", u"red");

  WriteWholeFile(Package(), "PK not an archive");
  EXPECT_EQ(ErrorCodeOf([&] { ApplyCollectionDelta(*a, WidePackage()); }), kErrorOpenOrCreateFile);
  EXPECT_TRUE(NoWorkingFolder("a"));

  // An archive whose entry is damaged.
  Testing::WriteZip(Package(), {{"en0segments", std::string(5000, 's')}});
  std::string bytes = ReadWholeFile(Package());
  bytes[bytes.find(std::string("PK\x03\x04", 4)) + 30 + 11 + 3] ^= 0x55;
  WriteWholeFile(Package(), bytes);
  EXPECT_EQ(ErrorCodeOf([&] { ApplyCollectionDelta(*a, WidePackage()); }), kErrorReadPackage);
  EXPECT_TRUE(NoWorkingFolder("a"));

  EXPECT_EQ(ErrorCodeOf([&] { BuildCollectionDelta(*a, 0, WidenLatin1(folder.Child("absent/p.zip"))); }),
            kErrorOpenOrCreateFile);
  EXPECT_TRUE(NoWorkingFolder("a"));

  a->registry.RemoveAttribute(u"__inserted", kInternalOwner);
  EXPECT_EQ(ErrorCodeOf([&] { BuildCollectionDelta(*a, 0, WidePackage()); }), kErrorNoInsertedSortKey);
  EXPECT_TRUE(NoWorkingFolder("a"));
}

// The merge that takes a package's documents into the receiver's folder
// fails (a full disk). The receiver keeps its own documents and none of the
// package's: no segment of the working folder stays listed once that
// folder is gone, so searches and merges that open the segments' files
// again find every one, also after a reopening.
TEST_F(CollectionDeltaTest, AnApplyWhoseMergeFailsKeepsNoSegmentOfItsWorkingFolder) {
  auto a = Open("a");
  Add(*a, 0, 1000, u"Ann", u"red");
  Add(*a, 1, 1001, u"Bob", u"blue");

  const WString receiverFolder = WidenLatin1(folder.Child("b"));
  Ref<FaultyDirectory> faulty;
  system.openDirectory = [&](const WString& path) -> Ref<Directory> {
    Ref<Directory> directory = MakeFSDirectory(path, false);
    if (path != receiverFolder) return directory;
    faulty = MakeRef<FaultyDirectory>(directory);
    return faulty;
  };
  auto b = Open("b", false);
  system.openDirectory = nullptr;
  ASSERT_TRUE(faulty);
  // B is a copy of A; A's next package brings a document of known values.
  ASSERT_EQ(BuildCollectionDelta(*a, 500, WidePackage()), kDeltaWritten);
  ApplyCollectionDelta(*b, WidePackage());
  Add(*a, 2, 3001, u"Ann", u"red");
  ASSERT_EQ(BuildCollectionDelta(*a, 2500, WidePackage()), kDeltaWritten);
  const std::vector<std::string> before = Snapshot(*b);
  ASSERT_EQ(before.size(), 2u);

  faulty->FailAt(Fault::Create, 1, u".frq");
  EXPECT_EQ(ErrorCodeOf([&] { ApplyCollectionDelta(*b, WidePackage()); }), kErrorWriteBytes);
  EXPECT_TRUE(faulty->Fired());
  faulty->Heal();
  EXPECT_TRUE(NoWorkingFolder("b"));

  b->index->ReleaseReaders();
  std::vector<std::string> after;
  EXPECT_EQ(ErrorCodeOf([&] { after = Snapshot(*b); }), Testing::kNoError);
  EXPECT_EQ(after, before);
  EXPECT_EQ(ErrorCodeOf([&] { b->index->Optimize(false); }), Testing::kNoError);
  b.reset();
  auto reopened = Open("b", false);
  EXPECT_EQ(Snapshot(*reopened), before);
}

}  // namespace
}  // namespace Toveld
