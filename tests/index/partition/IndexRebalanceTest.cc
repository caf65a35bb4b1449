// The index manager's partition changes: rebalancing, deleting and adding
// partitions, a rebalance that fails (rolled back in the running process)
// or whose process dies (rolled back at the next opening), and its side of
// delta packages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "index/format/DeletionsFile.h"
#include "index/partition/IndexManager.h"
#include "index/segment/Segment.h"
#include "runtime/FSDirectory.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/IndexManagerFixture.h"
#include "tests/support/StreamBytes.h"

namespace Toveld {
namespace {

using namespace Testing;

class IndexRebalanceTest : public IndexManagerFixture {
 protected:
  // A new index manager over partition folders 0 and 1 whose partition in
  // folder 1 goes through a fault-injecting directory, kept in `faulty`
  // and armed by `arm` (when given) as soon as it is made. Later openings
  // are plain.
  std::unique_ptr<IndexManager> OpenWithFaultyFolder(SharedThreadPool& threads,
                                                     const std::function<void(FaultyDirectory&)>& arm = nullptr) {
    const WString faultyPath = PartitionPath(1);
    system.openDirectory = [&](const WString& path) -> Ref<Directory> {
      Ref<Directory> directory = MakeFSDirectory(path, false);
      if (path != faultyPath) return directory;
      faulty = MakeRef<FaultyDirectory>(directory);
      if (arm) arm(*faulty);
      return faulty;
    };
    auto opened = std::make_unique<IndexManager>(&settings, threads);
    opened->OpenPartitions(PartitionPaths(2));
    system.openDirectory = nullptr;
    return opened;
  }
  // Partition folder i with documents first .. first + count - 1 on disk.
  void Fill(int i, int first, int count) {
    Ref<PartitionManager> partition = OpenPartition(MakeFSDirectory(PartitionPath(i), false), i);
    AddTestDocuments(*partition, first, count);
    partition->Flush();
  }
  std::vector<int32_t> Keys() {
    std::vector<PartitionInformation> information;
    manager->GetPartitionInformation(information);
    std::vector<int32_t> keys;
    for (const PartitionInformation& info : information) keys.push_back(info.partitionId);
    return keys;
  }
  // Documents first .. first + count - 1 are each found exactly once, and
  // the index holds nothing else.
  void ExpectEachFoundOnce(int first, int count) {
    for (int i = first; i < first + count; ++i) EXPECT_EQ(CountHolding(FormatWide(u"word%d", i)), 1) << i;
    EXPECT_EQ(CountHolding(u"common"), count);
  }
  // Runs a rebalance over folders 0 and 1 in a child process that ends at
  // the given operation in folder 1 (FaultyDirectory::ExitAt).
  void RebalanceUntilExit(Fault kind, int nth, const WString& suffix) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SharedThreadPool childPool(1, 1, 1, 1, 1000, 5);
      std::unique_ptr<IndexManager> rebalancer = OpenWithFaultyFolder(childPool);
      if (!faulty) _exit(2);
      faulty->ExitAt(kind, nth, suffix);
      try {
        rebalancer->ReBalance();
      } catch (...) {
        _exit(3);
      }
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), FaultyDirectory::kInjectedExitCode);
  }
  bool FolderHas(int i, const WString& name) { return MakeFSDirectory(PartitionPath(i), false)->FileExists(name); }
  // How many of documents first .. first + count - 1 the partition in
  // folder i holds (opened on its own, after the manager has gone).
  int CountInFolder(int i, int first, int count) {
    Ref<PartitionManager> partition = OpenPartition(MakeFSDirectory(PartitionPath(i), false), i);
    return CountIndexed(partition->GetIndex(), first, count);
  }

  // Folder 1's directory of the last OpenWithFaultyFolder.
  Ref<FaultyDirectory> faulty;
};

// Partition 0 holds 12 documents and a search has cached its index; two
// new partitions dropped the combined index. While the rebalance replaces
// the lists one partition after another (here: partitions 0 and 1 are
// replaced, partition 2's share is being written), a search that comes
// sees every document once, in the lists as they were before.
TEST_F(IndexRebalanceTest, WhileTheListsAreReplacedASearchCountsEveryDocumentOnce) {
  Fill(0, 0, 12);
  const WString watchedPath = PartitionPath(2);
  Ref<FaultyDirectory> watched;
  system.openDirectory = [&](const WString& path) -> Ref<Directory> {
    Ref<Directory> directory = MakeFSDirectory(path, false);
    if (path != watchedPath) return directory;
    watched = MakeRef<FaultyDirectory>(directory);
    return watched;
  };
  OpenManager(1);
  ASSERT_EQ(CountHolding(u"common"), 12);
  manager->AddPartition(PartitionPath(1));
  manager->AddPartition(watchedPath);
  system.openDirectory = nullptr;
  ASSERT_TRUE(watched);
  int32_t live = -1;
  std::vector<int> holding;
  watched->RunAt(Fault::Create, 1, {}, [&] {
    // Another thread, as a client's search would be.
    std::thread search([&] {
      live = manager->GetIndexReader()->GetNumberOfDocuments();
      holding.push_back(CountHolding(u"common"));
      for (int i = 0; i < 12; ++i) holding.push_back(CountHolding(FormatWide(u"word%d", i)));
    });
    search.join();
  });

  manager->ReBalance();

  ASSERT_TRUE(watched->Fired());
  EXPECT_EQ(live, 12);
  std::vector<int> once(13, 1);
  once.front() = 12;
  EXPECT_EQ(holding, once);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{5, 5, 2}));
  EXPECT_EQ(manager->GetIndexReader()->GetNumberOfDocuments(), 12);
  ExpectEachFoundOnce(0, 12);
}

TEST_F(IndexRebalanceTest, TenAndZeroDocumentsEndSixAndFourInTheirOrder) {
  Fill(0, 0, 10);
  OpenManager(2);
  ASSERT_EQ(Counts(), (std::vector<int32_t>{10, 0}));

  manager->ReBalance();

  EXPECT_EQ(Counts(), (std::vector<int32_t>{6, 4}));
  ExpectEachFoundOnce(0, 10);
  EXPECT_FALSE(FolderHas(0, u"ReBalance.Lock"));
  EXPECT_FALSE(FolderHas(0, u"en0segments.old"));
  EXPECT_FALSE(FolderHas(1, u"en0segments.old"));
  EXPECT_FALSE(FolderHas(0, u"en11.frq")) << "the replaced segment is deleted";
  // Every partition takes adds again: the smaller one gets the next.
  EXPECT_EQ(manager->AddDocument(NewTestDocument(10)), IndexManager::kAddAccepted);
  manager->Flush(false);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{6, 5}));

  manager.reset();
  EXPECT_EQ(CountInFolder(0, 0, 6), 6);
  EXPECT_EQ(CountInFolder(1, 6, 5), 5);
}

TEST_F(IndexRebalanceTest, ANewSegmentTakesNothingAnUnfinishedOneOfItsNameLeft) {
  Fill(0, 0, 10);
  OpenManager(2);
  // Left while the collection runs, under the name partition 1 writes next:
  // deletions that would hide every document moved there.
  Ref<OutputStream> stale = MakeFSDirectory(PartitionPath(1), false)->CreateOutput(u"en1.del");
  const uint32_t everyDocument[] = {0x0Fu};
  WriteDeletions(*stale, 4, everyDocument);
  stale->Close();

  manager->ReBalance();

  EXPECT_EQ(Counts(), (std::vector<int32_t>{6, 4}));
  ExpectEachFoundOnce(0, 10);
}

TEST_F(IndexRebalanceTest, AnEmptyCollectionStaysEmptyAndTakesAdds) {
  OpenManager(2);
  manager->ReBalance();
  EXPECT_EQ(Counts(), (std::vector<int32_t>{0, 0}));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(manager->AddDocument(NewTestDocument(i)), IndexManager::kAddAccepted);
  manager->Flush(false);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{1, 1}));
}

TEST_F(IndexRebalanceTest, DeletingAPartitionMovesItsDocumentsAndANewOneGetsAFreshKey) {
  Fill(0, 0, 5);
  Fill(1, 5, 5);
  OpenManager(2);
  // The first partition (the collection's own folder), or every partition,
  // cannot go; nothing changes then.
  for (const std::vector<int32_t>& ids : {std::vector<int32_t>{0}, std::vector<int32_t>{1, 0}}) {
    EXPECT_EQ(ErrorCodeOf([&] { manager->DeletePartitions(ids); }), 3);
    EXPECT_EQ(Counts(), (std::vector<int32_t>{5, 5}));
  }

  manager->DeletePartitions({1, 7});  // 7 is no key

  EXPECT_EQ(Keys(), std::vector<int32_t>{0});
  EXPECT_EQ(Counts(), std::vector<int32_t>{10});
  ExpectEachFoundOnce(0, 10);
  // The deleted partition's folder keeps its previous list.
  EXPECT_TRUE(FolderHas(1, u"en0segments.old"));

  manager->AddPartition(PartitionPath(2));
  EXPECT_EQ(Keys(), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(manager->AddDocument(NewTestDocument(10)), IndexManager::kAddAccepted);
  manager->Flush(false);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{10, 1}));
  ExpectEachFoundOnce(0, 11);

  manager.reset();
  EXPECT_EQ(CountInFolder(2, 10, 1), 1);
}

TEST_F(IndexRebalanceTest, AFailedMergeIsRolledBackInTheRunningProcess) {
  Fill(0, 0, 10);
  Fill(1, 10, 2);
  manager = OpenWithFaultyFolder(pool);
  ASSERT_TRUE(faulty);
  // The first partition's list is replaced; the merge into the second
  // fails.
  faulty->FailAt(Fault::Write, 1);

  EXPECT_EQ(ErrorCodeOf([&] { manager->ReBalance(); }), 14);

  EXPECT_TRUE(faulty->Fired());
  EXPECT_EQ(Counts(), (std::vector<int32_t>{10, 2}));
  ExpectEachFoundOnce(0, 12);
  EXPECT_FALSE(FolderHas(0, u"ReBalance.Lock"));
  EXPECT_FALSE(FolderHas(0, u"en0segments.old"));
  EXPECT_FALSE(FolderHas(1, u"en0segments.old"));
  std::vector<PartitionInformation> information;
  manager->GetPartitionInformation(information);
  for (const PartitionInformation& info : information) EXPECT_EQ(info.status & ~1, 0) << info.partitionId;
  // Adds go on (every partition is back in the heap) and stay after a
  // reopening.
  for (int i = 12; i < 14; ++i) EXPECT_EQ(manager->AddDocument(NewTestDocument(i)), IndexManager::kAddAccepted);
  manager->Flush(false);
  ExpectEachFoundOnce(0, 14);
  manager.reset();
  OpenManager(2);
  ExpectEachFoundOnce(0, 14);
  // A rebalance without the fault goes through.
  manager->ReBalance();
  EXPECT_EQ(Counts(), (std::vector<int32_t>{8, 6}));
}

// The windows are sized from the segments' counts. Should a count disagree
// with the document states (a ".del" is checked when its segment opens, so
// the count is set directly here), the rebalance must not commit with
// documents that no window took: it raises and every partition is rolled
// back.
TEST_F(IndexRebalanceTest, ARebalanceThatWouldLeaveDocumentsBehindIsRolledBack) {
  Fill(0, 0, 10);
  OpenPartition(MakeFSDirectory(PartitionPath(0), false), 0)->Optimize();
  Fill(1, 10, 2);
  OpenManager(2);
  // Partition 0's one segment counts 4 deleted documents and has none:
  // windows of (6 + 2) / 2 + 1 documents leave documents 10 and 11.
  Ref<IIndex> first = dynamic_cast<IPartitionsIndex&>(*manager->GetIndexReader()).GetPartition(0);
  auto* segment = dynamic_cast<Segment*>(first.get());
  ASSERT_NE(segment, nullptr);
  segment->SetDeletedCountForTesting(4);

  EXPECT_EQ(ErrorCodeOf([&] { manager->ReBalance(); }), 3);

  ExpectEachFoundOnce(0, 12);
  EXPECT_FALSE(FolderHas(0, u"ReBalance.Lock"));
  EXPECT_FALSE(FolderHas(0, u"en0segments.old"));
  EXPECT_FALSE(FolderHas(1, u"en0segments.old"));
  // The partitions' lists on disk are the old ones (the count goes back
  // first, or the closing partition would store it in a ".del").
  segment->SetDeletedCountForTesting(0);
  first = nullptr;
  manager.reset();
  OpenManager(2);
  EXPECT_EQ(Counts(), (std::vector<int32_t>{10, 2}));
  ExpectEachFoundOnce(0, 12);
}

TEST_F(IndexRebalanceTest, AProcessKilledAfterTheFirstReplacementIsRolledBackOnReopening) {
  Fill(0, 0, 10);
  Fill(1, 10, 2);
  // The second partition is about to save its list: the first one's list
  // was replaced.
  RebalanceUntilExit(Fault::Rename, 1, u"en0segments.old");
  ASSERT_TRUE(FolderHas(0, u"ReBalance.Lock"));
  ASSERT_TRUE(FolderHas(0, u"en0segments.old"));
  ASSERT_FALSE(FolderHas(1, u"en0segments.old"));

  OpenManager(2);

  EXPECT_FALSE(FolderHas(0, u"ReBalance.Lock"));
  EXPECT_FALSE(FolderHas(0, u"en0segments.old"));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{10, 2}));
  ExpectEachFoundOnce(0, 12);
}

// A partition that cannot be rolled back when the collection opens must
// still be rolled back (not committed) when it opens later: the lock file
// stays until then, and no rebalance may run over it meanwhile.
TEST_F(IndexRebalanceTest, AnOpeningThatCannotRollEveryPartitionBackKeepsTheLockFile) {
  Fill(0, 0, 10);
  Fill(1, 10, 2);
  // Both lists are replaced; the second one's folder is not synced yet.
  RebalanceUntilExit(Fault::SyncFolder, 2, u"");
  ASSERT_TRUE(FolderHas(0, u"ReBalance.Lock"));
  ASSERT_TRUE(FolderHas(1, u"en0segments.old"));

  // Armed before the second partition opens: its roll-back cannot put its
  // saved list back.
  manager = OpenWithFaultyFolder(pool, [](FaultyDirectory& directory) {
    directory.FailAt(Fault::Rename, 1, u"en0segments");
  });
  ASSERT_TRUE(faulty && faulty->Fired());
  std::vector<PartitionInformation> information;
  manager->GetPartitionInformation(information);
  ASSERT_EQ(information.size(), 2u);
  EXPECT_EQ(information[1].status, PartitionInformation::kFailedToOpen);
  EXPECT_TRUE(FolderHas(0, u"ReBalance.Lock"));
  EXPECT_FALSE(FolderHas(0, u"en0segments.old"));
  EXPECT_EQ(ErrorCodeOf([&] { manager->ReBalance(); }), 3);

  manager.reset();
  OpenManager(2);
  EXPECT_FALSE(FolderHas(0, u"ReBalance.Lock"));
  EXPECT_FALSE(FolderHas(1, u"en0segments.old"));
  EXPECT_EQ(Counts(), (std::vector<int32_t>{10, 2}));
  ExpectEachFoundOnce(0, 12);
}

TEST_F(IndexRebalanceTest, TheWordsOfEveryPartitionGoIntoOneDeletedFile) {
  settings.SaveDeltaInformation = true;
  Fill(0, 0, 3);
  Fill(1, 3, 3);
  OpenManager(2);
  manager->RemoveDocument(TestDocumentUrl(1));
  manager->RemoveDocument(TestDocumentUrl(4));
  Ref<Directory> package = MakeRef<RAMDirectory>();

  EXPECT_TRUE(manager->ExportDeletedUrls(package, 0));

  const std::string text = " .a.__url.http://doc/1\n .a.__url.http://doc/4\n";
  EXPECT_EQ(ReadAllBytes(*package, u"Deleted.txt"), ByteVector(text.begin(), text.end()));
  // Nothing journalled after now: the file is written empty.
  EXPECT_FALSE(manager->ExportDeletedUrls(package, 0x7fffffff));
  EXPECT_TRUE(ReadAllBytes(*package, u"Deleted.txt").empty());

  // Another collection with the same documents takes the removals.
  manager.reset();
  settings.SaveDeltaInformation = false;
  for (int i = 0; i < 2; ++i) MakeFSDirectory(PartitionPath(i), true);
  Fill(0, 0, 3);
  Fill(1, 3, 3);
  OpenManager(2);
  const Ref<Directory> source = MakeFSDirectory(WidenLatin1(folder.Child("package")), true);
  WriteAllBytes(*source, u"Deleted.txt", ByteVector(text.begin(), text.end()));
  manager->ImportDeletedUrls(source);
  EXPECT_EQ(CountHolding(u"word1"), 0);
  EXPECT_EQ(CountHolding(u"word4"), 0);
  EXPECT_EQ(CountHolding(u"common"), 4);
}

TEST_F(IndexRebalanceTest, ADeltaPackageCarriesTheNewerDocumentsToAnotherCollection) {
  Fill(0, 0, 5);
  OpenManager(1);
  manager->Optimize(false);
  const WString packagePath = WidenLatin1(folder.Child("package"));
  const Ref<Directory> package = MakeFSDirectory(packagePath, true);
  manager->WriteMergedCopy(package, 3);
  manager.reset();

  for (const WString& path : PartitionPaths(1)) MakeFSDirectory(path, true);
  Fill(0, 100, 2);
  OpenManager(1);
  manager->ReloadSegments(packagePath);
  EXPECT_EQ(CountHolding(u"common"), 4);
  manager->Optimize(false);
  manager.reset();
  MakeFSDirectory(packagePath, true);  // the package is gone
  OpenManager(1);
  EXPECT_EQ(CountHolding(u"common"), 4);
  EXPECT_EQ(CountHolding(u"word3"), 1);
  EXPECT_EQ(CountHolding(u"word4"), 1);

  // Two partitions would write their copies over each other.
  manager.reset();
  OpenManager(2);
  EXPECT_EQ(ErrorCodeOf([&] { manager->WriteMergedCopy(package, 0); }), 3);
}

}  // namespace
}  // namespace Toveld
