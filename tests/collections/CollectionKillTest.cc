// A server purging or deleting a collection is killed (SIGKILL) at a
// random moment early in the operation: the collection the next start
// finds opens with every partition, holding every document or none, and a
// search reads it without a missing file; a deleted collection may also be
// gone. A few trials of each run here; more are asked for with
// TOVELD_KILL_TRIALS, the kill moments spread over its first
// TOVELD_KILL_WINDOW_US microseconds (5000 by default):
//
//   TOVELD_KILL_TRIALS=100 build/bin/collections_tests --gtest_filter='CollectionKillTest.*'
//
// Each test prints what the trials found.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "collections/CollectionManagerImpl.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ManagerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {
namespace {

int FromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

class CollectionKillTest : public ::testing::Test {
 protected:
  static constexpr int kDocuments = 600;
  enum class Operation { kPurge, kDelete };
  enum class Found { kBefore, kEmpty, kGone, kBroken };

  // A collection of two partitions, each of about twenty segments, kept
  // aside to be put back before each trial.
  CollectionKillTest() {
    {
      CollectionManagerImpl manager;
      Ref<Collection> collection = manager.CreateCollection(u"Kill", u"");
      manager.AddPartition(*collection, Partition());
      collection->SetSaveDeltaInformation(true);
      for (int i = 0; i < kDocuments; ++i) {
        const WString number = WidenLatin1(std::to_string(i));
        AddTo(*collection, NewDocument(u"common text number" + number, u"http://kill/" + number));
        if (i % 30 == 29) collection->Flush(false);
      }
      collection->RemoveDocument(u"http://kill/0");
      collection->Flush(false);
    }
    Copy(tree.BinDir(), saved.Child("bin/"));
    Copy(ToUtf8String(Partition()), saved.Child("partition"));
  }

  WString Partition() const { return tree.Child("Kill-partition"); }
  static void Copy(const std::string& from, const std::string& to) {
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
  }
  void Restore() {
    Copy(saved.Child("bin/"), tree.BinDir());
    Copy(saved.Child("partition"), ToUtf8String(Partition()));
  }

  // Runs the operation in a child that is killed `delay` microseconds after
  // it begins the operation; true when the kill came first.
  bool RunAndKill(Operation operation, int delay) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      CollectionManagerImpl manager;
      Ref<Collection> collection = manager.GetCollection(u"Kill");
      const char began = 'b';
      if (write(ends[1], &began, 1) != 1) _exit(2);
      if (operation == Operation::kPurge) {
        collection->PurgeCollection();
      } else {
        collection = nullptr;
        manager.DeleteCollection(u"Kill");
      }
      const char ended = 'e';
      if (write(ends[1], &ended, 1) != 1) _exit(2);
      pause();
      _exit(0);
    }
    close(ends[1]);
    char began = 0;
    pollfd ready{ends[0], POLLIN, 0};
    EXPECT_GT(poll(&ready, 1, 60000), 0);
    EXPECT_EQ(read(ends[0], &began, 1), 1);
    usleep(static_cast<useconds_t>(delay));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    char ended = 0;
    const bool finished = read(ends[0], &ended, 1) == 1;
    close(ends[0]);
    return !finished;
  }

  // What the next start finds of the collection, checked whole; `broken`
  // says what is wrong with a collection that is not.
  Found Reopen(std::string& broken) {
    CollectionManagerImpl manager;
    if (!manager.CollectionExists(u"Kill")) return Found::kGone;
    Ref<Collection> collection = manager.GetCollection(u"Kill");
    std::vector<PartitionInformation> partitions;
    collection->GetListOfPartitions(partitions);
    for (const PartitionInformation& partition : partitions) {
      if (partition.status == PartitionInformation::kFailedToOpen) {
        broken += "a partition that does not open (status 10) in " + ToUtf8String(partition.location) + "; ";
      }
    }
    const int32_t documents = collection->GetNumberOfDocuments(kLanguageAll);
    if (documents != kDocuments - 1 && documents != 0) broken += std::to_string(documents) + " documents; ";
    QueryRequest request;
    request.query = u"common";
    SearchResultSet results;
    bool any = false;
    WString error;
    if (const int32_t code = ErrorCodeOf([&] { any = collection->Search(request, 1, 10, results); }, &error);
        code != kNoError) {
      broken += "a search fails with " + std::to_string(code) + " " + ToUtf8String(error) + "; ";
    } else if ((any ? results.numberOfResults : 0) != documents) {
      broken += "a search finds " + std::to_string(results.numberOfResults) + "; ";
    }
    if (!broken.empty()) return Found::kBroken;
    return documents == 0 ? Found::kEmpty : Found::kBefore;
  }

  // The trials of `operation`; what they found is printed.
  void KillTrials(Operation operation, const char* what) {
    const int trials = FromEnvironment("TOVELD_KILL_TRIALS", 3);
    const int window = FromEnvironment("TOVELD_KILL_WINDOW_US", 5000);
    std::mt19937 random(20240611);
    int killed = 0;
    int found[4] = {};
    for (int trial = 0; trial < trials; ++trial) {
      const int delay = static_cast<int>(random() % static_cast<unsigned>(window));
      Restore();
      if (RunAndKill(operation, delay)) ++killed;
      std::string broken;
      const Found state = Reopen(broken);
      if (state == Found::kBroken && found[static_cast<int>(Found::kBroken)] < 3) {
        ADD_FAILURE() << what << " trial " << trial << ", killed " << delay << " us after it began: " << broken;
      }
      ++found[static_cast<int>(state)];
    }
    std::cout << what << ": " << trials << " trials, " << killed << " killed before the end (kills within "
              << window << " us): " << found[0] << " as before, " << found[1] << " empty, " << found[2] << " gone, "
              << found[3] << " broken\n";
    EXPECT_EQ(found[static_cast<int>(Found::kBroken)], 0);
    if (operation == Operation::kPurge) {
      EXPECT_EQ(found[static_cast<int>(Found::kGone)], 0);
    }
  }

  ManagerTree tree;
  TempFolder saved;
};

TEST_F(CollectionKillTest, APurgeKilledAtAnyMomentLeavesTheCollectionAsBeforeOrEmpty) {
  KillTrials(Operation::kPurge, "purge");
}

TEST_F(CollectionKillTest, ADeleteKilledAtAnyMomentLeavesTheCollectionAsBeforeEmptyOrGone) {
  KillTrials(Operation::kDelete, "delete");
}

}  // namespace
}  // namespace Toveld::Testing
