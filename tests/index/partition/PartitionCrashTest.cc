// A crash that loses every write not yet synced, at each sync of a
// partition's flush, optimization and merge and of a rebalance: the index
// then opens with every document that a returned Flush or Optimize put on
// disk, each once, and without any whose removal was flushed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "index/partition/IndexManager.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/IndexManagerFixture.h"

namespace Toveld {
namespace {

using namespace Testing;

// Runs `operation` once to count its syncs, then once more for each of them,
// crashing right before it, and once crashing right after the operation
// returned. `run(n)` runs the operation with the crash before its nth sync
// (n - 1 syncs happen) and checks what the crash left; `returned` is true
// for the crash after the operation.
void CrashAtEverySync(const std::function<int()>& countSyncs, const std::function<void(int, bool)>& run) {
  const int syncs = countSyncs();
  ASSERT_GT(syncs, 0);
  for (int n = 1; n <= syncs + 1; ++n) {
    SCOPED_TRACE(testing::Message() << "crash before sync " << n << " of " << syncs);
    run(n, n > syncs);
    if (testing::Test::HasFailure()) return;
  }
}

// What a partition operation makes durable when it returns: the documents
// added from 4 on (in memory before) and whether the unflushed removal of 0
// is written.
struct Durable {
  int added = 2;
  bool removal = true;
};

class PartitionCrashTest : public PartitionFixture {
 protected:
  // Removals find documents by their indexed URL.
  PartitionCrashTest() { attributes.Define(u"__url", {.searchable = true}); }

  // A partition over a new folder that loses unsynced writes: documents 0
  // to 3 flushed, the removal of 3 flushed, then 4 and 5 added (in memory)
  // and 0 removed (not flushed).
  Ref<PartitionManager> Prepare() {
    faulty = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
    faulty->LoseUnsyncedWrites();
    Ref<PartitionManager> partition = OpenPartition(faulty);
    AddTestDocuments(*partition, 0, 4);
    partition->Flush();
    EXPECT_EQ(partition->RemoveDocument(TestDocumentUrl(3)), 1);
    partition->Flush();
    AddTestDocuments(*partition, 4, 2);
    EXPECT_EQ(partition->RemoveDocument(TestDocumentUrl(0)), 1);
    faulty->Clock().Restart();
    return partition;
  }

  // The partition's documents after the crash: 1 and 2 always, 3 never;
  // the documents added from 4 on (together or none before the operation
  // returned) and the removal of 0 as `durable` says, each document at most
  // once.
  void ExpectReopeningFindsTheFlushedDocuments(bool returned, Durable durable) {
    faulty->SimulateCrash();
    Ref<PartitionManager> reopened = OpenPartition(faulty);
    Ref<IIndex> index = reopened->GetIndex();
    ASSERT_TRUE(index);
    EXPECT_EQ(CountIndexed(index, 1, 2), 2) << "a flushed document was lost";
    EXPECT_EQ(CountIndexed(index, 3, 1), 0) << "a flushed removal was lost";
    const int first = CountIndexed(index, 0, 1);
    const int added = CountIndexed(index, 4, durable.added);
    if (returned) {
      EXPECT_EQ(added, durable.added);
      if (durable.removal) {
        EXPECT_EQ(first, 0) << "a flushed removal was lost";
      }
    } else {
      EXPECT_TRUE(added == 0 || added == durable.added) << added;
    }
    EXPECT_EQ(index->GetNumberOfDocuments(), 2 + first + added);
  }

  // CrashAtEverySync over `operation` of the prepared partition.
  void CrashDuring(const std::function<void(PartitionManager&)>& operation, Durable durable = Durable()) {
    CrashAtEverySync(
        [&] {
          Ref<PartitionManager> partition = Prepare();
          operation(*partition);
          return faulty->Clock().Syncs();
        },
        [&](int n, bool returned) {
          Ref<PartitionManager> partition = Prepare();
          faulty->Clock().CrashBeforeSync(n);
          operation(*partition);
          partition = nullptr;  // its closing flush comes after the crash
          ExpectReopeningFindsTheFlushedDocuments(returned, durable);
        });
  }

  Ref<FaultyDirectory> faulty;
};

TEST_F(PartitionCrashTest, AFlushIsDurableWhenItReturns) {
  CrashDuring([](PartitionManager& partition) { partition.Flush(); });
}

TEST_F(PartitionCrashTest, AnOptimizationIsDurableWhenItReturns) {
  CrashDuring([](PartitionManager& partition) { partition.Optimize(); });
}

// The merge an add sets off (the three documents in memory merge; the
// removal of 0 waits for the next flush).
TEST_F(PartitionCrashTest, AMergeOfAnAddLosesNothingThatWasFlushed) {
  CrashDuring(
      [](PartitionManager& partition) {
        partition.SetMinMergeDocs(3);
        AddTestDocuments(partition, 6, 1);
        partition.SetMinMergeDocs(PartitionManager::kDefaultMinMergeDocs);
      },
      {.added = 3, .removal = false});
}

// Memory folders that lose unsynced writes, one per partition path, kept
// across index managers; they share one crash clock, as the folders of one
// process do.
class CrashingFolders {
 public:
  Ref<FaultyDirectory> At(const WString& path) {
    Ref<FaultyDirectory>& folder = folders_[path];
    if (!folder) {
      folder = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
      folder->LoseUnsyncedWrites(clock_);
    }
    return folder;
  }
  CrashClock& Clock() { return *clock_; }
  void SimulateCrash() {
    for (auto& [path, folder] : folders_) folder->SimulateCrash();
  }

 private:
  std::shared_ptr<CrashClock> clock_ = std::make_shared<CrashClock>();
  std::map<WString, Ref<FaultyDirectory>> folders_;
};

class IndexManagerCrashTest : public IndexManagerFixture {
 protected:
  const std::vector<WString> paths{u"p0", u"p1"};

  // New folders: documents 0 to 9 flushed in the first, the next
  // `secondDocuments` in the second (none: the second never wrote a list).
  void Prepare() {
    folders = std::make_unique<CrashingFolders>();
    for (int i = 0; i < 2; ++i) {
      const int count = i == 0 ? 10 : secondDocuments;
      if (count == 0) continue;
      Ref<PartitionManager> partition = OpenPartition(folders->At(paths[i]), i);
      AddTestDocuments(*partition, i * 10, count);
      partition->Flush();
    }
  }
  void OpenCrashingManager() {
    system.openDirectory = [this](const WString& path) -> Ref<Directory> { return folders->At(path); };
    manager = std::make_unique<IndexManager>(&settings, pool);
    manager->OpenPartitions(paths);
  }
  // The crash, then an opening over both folders: each document found
  // once, the partitions holding `counts` when the operation returned.
  void ExpectReopeningFindsEachDocumentOnce(bool returned, const std::vector<int32_t>& counts) {
    manager.reset();  // its closing flush comes after the crash
    folders->SimulateCrash();
    OpenCrashingManager();
    const int documents = 10 + secondDocuments;
    for (int i = 0; i < documents; ++i) EXPECT_EQ(CountHolding(FormatWide(u"word%d", i)), 1) << i;
    EXPECT_EQ(CountHolding(u"common"), documents);
    if (returned) {
      EXPECT_EQ(Counts(), counts);
    }
  }

  // CrashAtEverySync over `operation` of a manager over the prepared
  // folders; the counts it leaves are those of its run without a crash.
  void CrashDuring(const std::function<void(IndexManager&)>& operation) {
    std::vector<int32_t> counts;
    CrashAtEverySync(
        [&] {
          Prepare();
          OpenCrashingManager();
          folders->Clock().Restart();
          operation(*manager);
          const int syncs = folders->Clock().Syncs();
          manager.reset();
          OpenCrashingManager();
          counts = Counts();
          return syncs;
        },
        [&](int n, bool returned) {
          Prepare();
          OpenCrashingManager();
          folders->Clock().Restart();
          folders->Clock().CrashBeforeSync(n);
          operation(*manager);
          ExpectReopeningFindsEachDocumentOnce(returned, counts);
        });
  }

  int secondDocuments = 2;
  std::unique_ptr<CrashingFolders> folders;
};

TEST_F(IndexManagerCrashTest, ARebalanceIsRolledBackOrDurable) {
  for (const int second : {2, 0}) {
    SCOPED_TRACE(testing::Message() << "documents in the second partition: " << second);
    secondDocuments = second;
    CrashDuring([](IndexManager& manager) { manager.ReBalance(); });
  }
}

// The deleted partition's documents move to the other one; its folder,
// still listed when the collection's settings were not saved before the
// crash, gives up its previous list at the opening.
TEST_F(IndexManagerCrashTest, ADeletedPartitionsDocumentsAreFoundOnce) {
  CrashDuring([](IndexManager& manager) { manager.DeletePartitions({1}); });
}

}  // namespace
}  // namespace Toveld
