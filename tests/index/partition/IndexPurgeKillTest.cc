// A process purging the index is killed at each file operation of the
// purge in turn (FaultyDirectory::ExitAt in a child process): the index it
// leaves opens with every partition, holding every document or none, and
// reads and merges without a missing file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "index/partition/IndexManager.h"
#include "index/partition/PurgeMark.h"
#include "runtime/FSDirectory.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/IndexManagerFixture.h"

namespace Toveld {
namespace {

using namespace Testing;

class IndexPurgeKillTest : public IndexManagerFixture {
 protected:
  static constexpr int kDocuments = 16;

  IndexPurgeKillTest() {
    settings.SaveDeltaInformation = true;
    // Two partitions of two segments each, a journalled removal, a model.
    OpenManager(2);
    for (int i = 0; i <= kDocuments; ++i) {
      manager->AddDocument(NewTestDocument(i));
      if (i == kDocuments / 2) manager->Flush(false);
    }
    manager->Flush(false);
    manager->RemoveDocument(TestDocumentUrl(kDocuments));
    manager->Flush(false);
    manager.reset();
    std::ofstream(PartitionFolder(0) + "/en_model.dat") << "model";
    std::filesystem::copy(folder.Child(""), saved.Child(""), std::filesystem::copy_options::recursive);
  }

  std::string PartitionFolder(int i) { return ToUtf8String(PartitionPath(i)); }

  // The folders as they were before any purge.
  void Restore() {
    for (int i = 0; i < 2; ++i) std::filesystem::remove_all(PartitionFolder(i));
    std::filesystem::copy(saved.Child(""), folder.Child(""), std::filesystem::copy_options::recursive);
  }

  // A manager over both folders whose folder `i` counts its operations or
  // ends the process at one of them (`arm`, applied once it is open).
  void OpenWatched(int i, SharedThreadPool& threads) {
    const WString watchedPath = PartitionPath(i);
    system.openDirectory = [&, watchedPath](const WString& path) -> Ref<Directory> {
      Ref<Directory> directory = MakeFSDirectory(path, false);
      if (path != watchedPath) return directory;
      watched = MakeRef<FaultyDirectory>(directory);
      return watched;
    };
    manager = std::make_unique<IndexManager>(&settings, threads);
    manager->OpenPartitions(PartitionPaths(2));
    system.openDirectory = nullptr;
    watched->ResetCounts();
  }

  // Purges in a child that ends at the `nth` operation of `kind` in folder
  // `i`; the child's exit status.
  int PurgeUntilExit(int i, Fault kind, int nth) {
    const pid_t child = fork();
    if (child == 0) {
      SharedThreadPool childPool(1, 1, 2, 1, 1000, 5);
      childPool.Start();
      OpenWatched(i, childPool);
      watched->ExitAt(kind, nth);
      try {
        manager->Purge();
      } catch (...) {
        _exit(3);
      }
      _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The index as the next opening finds it: every partition open, every
  // document or none, whole through a search and a merge, the mark gone.
  void ExpectBeforeOrEmpty() {
    OpenManager(2);
    for (const PartitionInformation& info : [&] {
           std::vector<PartitionInformation> information;
           manager->GetPartitionInformation(information);
           return information;
         }()) {
      EXPECT_NE(info.status, PartitionInformation::kFailedToOpen) << ToUtf8String(info.location);
    }
    int live = -1;
    WString error;
    // A list naming a file that is gone fails its first search (12).
    EXPECT_EQ(ErrorCodeOf([&] { live = CountHolding(u"common"); }, &error), kNoError) << ToUtf8String(error);
    EXPECT_TRUE(live == kDocuments || live == 0) << live;
    Ref<IIndex> index = manager->GetIndexReader();
    EXPECT_EQ(index ? index->GetNumberOfDocuments() : 0, live);
    EXPECT_EQ(ErrorCodeOf([&] { manager->Optimize(false); }), kNoError);
    EXPECT_EQ(CountHolding(u"common"), live);
    EXPECT_FALSE(MakeFSDirectory(PartitionPath(0), false)->FileExists(WString(PurgeMark::kName)));
    manager.reset();
  }

  TempFolder saved;
  Ref<FaultyDirectory> watched;
};

TEST_F(IndexPurgeKillTest, AKillAtAnyFileOperationOfAPurgeLeavesTheIndexAsBeforeOrEmpty) {
  const Fault kinds[] = {Fault::Create, Fault::SyncFile, Fault::Rename, Fault::Delete, Fault::SyncFolder};
  // How many operations of each kind a purge makes in each folder.
  std::map<std::pair<int, Fault>, int> counts;
  for (int i = 0; i < 2; ++i) {
    Restore();
    OpenWatched(i, pool);
    manager->Purge();
    for (Fault kind : kinds) counts[{i, kind}] = watched->Count(kind);
    manager.reset();
    ExpectBeforeOrEmpty();
  }
  ASSERT_GT((counts[{0, Fault::Delete}]), 10);
  int runs = 0;
  for (const auto& [where, count] : counts) {
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(testing::Message() << "folder " << where.first << ", operation " << static_cast<int>(where.second)
                                      << " number " << nth << " of " << count);
      Restore();
      ASSERT_EQ(PurgeUntilExit(where.first, where.second, nth), FaultyDirectory::kInjectedExitCode);
      ExpectBeforeOrEmpty();
      ++runs;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(runs, 30);
}

}  // namespace
}  // namespace Toveld
