// New interned values reach the settings file on disk before a segments
// list that may name them, and not before: one write per list, none while
// values are only interned, and none that needs the collection's settings
// lock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collections/settings/CollectionSettingsFile.h"
#include "index/DocumentInterfaces.h"
#include "index/IIndex.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "index/partition/PartitionManager.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/SettingsTestCollection.h"
#include "tests/support/TestPartition.h"
#include "tests/support/TestSystem.h"

namespace Toveld {
namespace {

using namespace Testing;

const WString kFolder = u"/collection";

WString TitleOf(int i) { return WidenLatin1("title " + std::to_string(i)); }

bool HoldsValue(const AttributeRegistry::Tables& tables, const WString& text) {
  for (const AttributeValueTable::Entry& entry : tables.values) {
    if (entry.uses > 0 && entry.text == text) return true;
  }
  return false;
}

class InternedValuesDurabilityTest : public testing::Test {
 protected:
  // A collection folder in memory that loses unsynced writes, with a saved
  // settings file defining the sortable string attribute "title".
  void Prepare() {
    partition = nullptr;
    collection = nullptr;
    folder = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
    folder->LoseUnsyncedWrites();
    collection = std::make_unique<SettingsTestCollection>(kFolder, folder);
    collection->registry.AddAttributeExclusive(u"title", u"", true, true, false, kAttributeString, false,
                                               kUserOwner);
    partition = OpenPartition(*collection);
    collection->saveRequests = 0;
    folder->ResetCounts();
    folder->Clock().Restart();
  }
  // The collection's one partition, in its folder.
  static Ref<PartitionManager> OpenPartition(SettingsTestCollection& owner) {
    return MakeRef<PartitionManager>(owner.folder, u"en", &owner.settings.Index, 0, false);
  }
  // Adds documents first .. first + count - 1, each with its own title.
  void AddTitled(int first, int count) {
    for (int i = first; i < first + count; ++i) {
      IDocumentBase* document = NewTestDocument(i);
      document->AddStringAttribute(u"title", TitleOf(i).c_str());
      partition->AddDocument(document);
    }
  }
  // Writes of the settings file since Prepare.
  int SettingsWrites() const { return folder->Count(Fault::Create, CollectionSettingsFile::kNewFileName); }

  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  Ref<FaultyDirectory> folder;
  std::unique_ptr<SettingsTestCollection> collection;
  Ref<PartitionManager> partition;
};

// A crash at every sync of a flush of documents with new titles: whenever
// the partition opens with the documents, the settings file read with it
// holds their titles.
TEST_F(InternedValuesDurabilityTest, ValuesAreOnDiskBeforeTheSegmentsListThatNamesThem) {
  Prepare();
  AddTitled(0, 2);
  partition->Flush();
  const int syncs = folder->Clock().Syncs();
  ASSERT_GT(syncs, 0);
  for (int n = 1; n <= syncs + 1; ++n) {
    SCOPED_TRACE(testing::Message() << "crash before sync " << n << " of " << syncs);
    Prepare();
    AddTitled(0, 2);
    folder->Clock().CrashBeforeSync(n);
    partition->Flush();
    partition = nullptr;  // its closing flush comes after the crash
    collection = nullptr;
    folder->SimulateCrash();

    SettingsTestCollection reopened(kFolder, folder);
    ASSERT_TRUE(reopened.Load());
    Ref<PartitionManager> listed = OpenPartition(reopened);
    const Ref<IIndex> index = listed->GetIndex();
    const int documents = index ? index->GetNumberOfDocuments() : 0;
    if (n > syncs) {
      EXPECT_EQ(documents, 2);
    }
    if (documents == 0) continue;
    const AttributeRegistry::Tables tables = reopened.registry.CopyTables();
    EXPECT_TRUE(HoldsValue(tables, TitleOf(0)) && HoldsValue(tables, TitleOf(1)))
        << "a segments list names values its settings file lacks";
  }
}

// Interning writes nothing; the list write of a flush writes the file once
// for all the new values, a flush with none new not at all.
TEST_F(InternedValuesDurabilityTest, InterningWritesNothingUntilAListNeedsTheValues) {
  Prepare();
  for (int i = 0; i < 200; ++i) collection->registry.InternValue(TitleOf(1000 + i));
  collection->registry.InternNumberedValue(1, u"red");
  AddTitled(0, 5);
  EXPECT_EQ(SettingsWrites(), 0);
  EXPECT_EQ(collection->saveRequests, 0);
  partition->Flush();
  EXPECT_EQ(SettingsWrites(), 1);
  AddTitled(0, 1);  // the title of 0 again: no new value
  partition->Flush();
  EXPECT_EQ(SettingsWrites(), 1);
  EXPECT_EQ(collection->saveRequests, 0);
}

// A merged copy's list (a delta package) is written after the values too.
TEST_F(InternedValuesDurabilityTest, AMergedCopyWritesTheValuesFirst) {
  Prepare();
  AddTitled(0, 2);
  partition->Flush();
  // Interned after the flush, as a document the copy's merge does not
  // carry; the copy's list may still name any value the collection has.
  collection->registry.InternValue(u"late");
  partition->WriteMergedCopy(MakeRef<RAMDirectory>(), 0);
  SettingsTestCollection reread(kFolder, folder);
  ASSERT_TRUE(reread.Load());
  EXPECT_TRUE(HoldsValue(reread.registry.CopyTables(), u"late"));
}

// A values write keeps what the last save wrote of the rest: partitions,
// crawlers, description, tags.
TEST_F(InternedValuesDurabilityTest, AValuesWriteKeepsTheRestOfTheSettings) {
  Prepare();
  TestSystem system;
  const Ref<Directory> second = MakeRef<RAMDirectory>();
  system.openDirectory = [&](const WString& path) { return path == kFolder ? Ref<Directory>(folder) : second; };
  collection->settings.Index.System = &system;
  collection->index->OpenPartitions({kFolder, u"/second"});
  collection->crawlers.push_back({u"web", true});
  collection->tags.emplace_back(u"<a>", u"</a>");
  collection->settings.Description = u"described";
  collection->file.Save();
  collection->registry.InternValue(u"new");
  collection->registry.MakeValuesDurable();
  EXPECT_EQ(collection->valueSaveRequests, 1);

  SettingsTestCollection reread(kFolder, folder);
  reread.settings.Index.System = &system;
  ASSERT_TRUE(reread.Load());
  EXPECT_TRUE(HoldsValue(reread.registry.CopyTables(), u"new"));
  EXPECT_EQ(reread.PartitionPaths(), (std::vector<WString>{kFolder, u"/second"}));
  ASSERT_EQ(reread.crawlers.size(), 1u);
  EXPECT_EQ(reread.crawlers[0].name, u"web");
  EXPECT_EQ(reread.tags, collection->tags);
  EXPECT_EQ(reread.settings.Description, u"described");
}

// A purge holds the settings lock while it waits for the index's jobs: a
// flush that must write new values first still ends.
TEST_F(InternedValuesDurabilityTest, AFlushWritesValuesWhileTheSettingsLockIsHeld) {
  Prepare();
  AddTitled(0, 2);
  {
    MutexGuard purge(collection->settingsLock);
    std::thread job([&] { partition->Flush(); });
    job.join();
  }
  EXPECT_EQ(SettingsWrites(), 1);
  EXPECT_FALSE(collection->registry.ValuesPending());
}

}  // namespace
}  // namespace Toveld
