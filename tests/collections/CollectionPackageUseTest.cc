// Delta packages applied to a collection that other calls change meanwhile:
// a disable that arrives while a package is applied waits for the apply;
// and, in a stress of an apply again and again beside one other operation
// again and again (partition changes, rebalances, optimizations, adds with
// flushes, builds of packages, disables, other applies), whatever each call
// answers, the index stays whole (every segment it lists opens from its
// files, a merge of everything succeeds, the collection's own documents are
// all there) and no working folder is left.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Mutex.h"
#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/Reaches.h"
#include "tests/support/TestThread.h"

namespace Toveld::Testing {
namespace {

constexpr int kApplies = 8;
constexpr int kOwnDocuments = 6;

class CollectionPackageUseTest : public CollectionFixture {
 protected:
  // Adds `count` documents of URLs http://`host`/0, 1, ... and flushes.
  static void Fill(CollectionImpl& collection, const WString& host, int count) {
    for (int i = 0; i < count; ++i) {
      const WString url = FormatWide(u"http://%ls/%d", host, i);
      ASSERT_EQ(Add(collection, MakeDocument(u"Shared words and " + url, url)), IndexManager::kAddAccepted);
    }
    collection.Flush(false);
  }
  // A delta package of `count` documents, written by the collection "Sender".
  WString Package(int count) {
    Ref<CollectionImpl> sender = Open(u"Sender", 2);
    Fill(*sender, u"sender", count);
    const WString path = FolderOf(u"package.zip");
    EXPECT_EQ(sender->BuildCollectionDelta(1, path), 0);
    return path;
  }
  bool NoWorkingFolder(const WString& name) const {
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8String(FolderOf(name)))) {
      if (entry.is_directory() && entry.path().filename().string().starts_with("delta")) return false;
    }
    return true;
  }
  // The documents whose URL starts with http://`host`/.
  static int Holding(CollectionImpl& collection, const WString& host) {
    int count = 0;
    const StringArrayRange urls = collection.GetDocumentsWithAttribute(u"__url", u"");
    for (AttributeValueIterator url = urls.begin; !(url == urls.end); ++url) {
      if ((*url).starts_with(u"http://" + host + u"/")) ++count;
    }
    return count;
  }
};

class CollectionPackageStress : public CollectionPackageUseTest {};

// The apply holds its use of the collection from its start to its end: a
// disable that comes meanwhile takes effect when the apply has ended, and
// the steps of the apply are not refused as new uses would be. Before, the
// optimization at its end was refused, the working folder went with the
// package's segments still in the index's list, and every later search and
// merge of the collection failed on their missing files.
TEST_F(CollectionPackageUseTest, ADisableDuringAnApplyWaitsForItsEnd) {
  const WString package = Package(4);
  Ref<CollectionImpl> receiver = Open(u"Receiver");
  Fill(*receiver, u"receiver", 3);

  int32_t applied = kNoError;
  {
    std::optional<TestThread> apply;
    // Given back before the apply is joined, however the test ends.
    struct SettingsHold {
      explicit SettingsHold(Mutex& mutex) : lock(mutex) { lock.Lock(); }
      Mutex& lock;
      bool held = true;
      void Release() {
        if (held) lock.Unlock();
        held = false;
      }
      ~SettingsHold() { Release(); }
    } settings(receiver->GetSettingsLock());
    // Once the apply has begun, it waits for the settings lock before it
    // changes anything.
    apply.emplace([&] { applied = ErrorCodeOf([&] { receiver->ApplyCollectionDelta(package); }); });
    ASSERT_TRUE(Reaches([&] { return receiver->GetUsers() == 1; }));
    EXPECT_EQ(receiver->DisableCollection(), COLLECTION_IN_USE);
    EXPECT_EQ(receiver->GetStatus(), COLLECTION_DISABLE_PENDING);
    settings.Release();
    ASSERT_TRUE(apply->WaitDone());
  }
  EXPECT_EQ(applied, kNoError);
  EXPECT_EQ(receiver->GetStatus(), COLLECTION_DISABLED);
  EXPECT_TRUE(NoWorkingFolder(u"Receiver"));

  receiver->EnableCollection();
  // Segments read again from their files: none may lie in a folder that is gone.
  receiver->ReleaseIndexReaders();
  EXPECT_EQ(ErrorCodeOf([&] { EXPECT_EQ(receiver->GetNumberOfDocuments(99), 7); }), kNoError);
  EXPECT_EQ(ErrorCodeOf([&] { receiver->Optimize(false); }), kNoError);
}

struct Other {
  const char* what;
  // One call of the operation on the receiver; `round` counts the calls.
  std::function<void(CollectionImpl& receiver, int round)> call;
  // An error the applies may answer while this operation runs.
  int32_t applyMayAnswer;
};

TEST_F(CollectionPackageStress, AppliesBesideOtherOperationsLeaveTheIndexWhole) {
  const WString package = Package(4);

  const Other others[] = {
      {"rebalance", [](CollectionImpl& c, int) { c.Rebalance(false); }, kNoError},
      {"a partition added and deleted",
       [&](CollectionImpl& c, int round) {
         // A folder of its own each time: a deleted partition's folder keeps its list.
         const WString extra = FolderOf(FormatWide(u"extra%d", round));
         std::filesystem::create_directories(ToUtf8String(extra));
         c.AddPartition(extra);
         std::vector<PartitionInformation> partitions;
         c.GetListOfPartitions(partitions);
         c.DeletePartitions({partitions.back().partitionId}, false);
       },
       kNoError},
      {"optimize", [](CollectionImpl& c, int round) { c.Optimize(round % 2 == 0); }, kNoError},
      {"adds and a flush",
       [this](CollectionImpl& c, int round) {
         const WString url = FormatWide(u"http://added/%d", round);
         Add(c, MakeDocument(u"Added words and " + url, url));
         c.Flush(round % 2 == 0);
       },
       kNoError},
      {"a package built", [&](CollectionImpl& c, int) { c.BuildCollectionDelta(1, FolderOf(u"built.zip")); },
       kNoError},
      {"disable and enable",
       [](CollectionImpl& c, int) {
         c.DisableCollection();
         std::this_thread::yield();
         c.EnableCollection();
       },
       kErrorCollectionDisabled},
      {"another apply", [&](CollectionImpl& c, int) { c.ApplyCollectionDelta(package); }, kNoError},
  };
  int n = 0;
  for (const Other& other : others) {
    SCOPED_TRACE(other.what);
    const WString name = FormatWide(u"Receiver%d", ++n);
    Ref<CollectionImpl> receiver = Open(name, 10 + n);
    Fill(*receiver, u"own", kOwnDocuments);

    std::atomic<bool> applying{true};
    std::thread runner([&] {
      for (int round = 0; applying; ++round) ErrorCodeOf([&] { other.call(*receiver, round); });
    });
    int whole = 0;
    for (int i = 0; i < kApplies; ++i) {
      const int32_t applied = ErrorCodeOf([&] { receiver->ApplyCollectionDelta(package); });
      EXPECT_TRUE(applied == kNoError || applied == other.applyMayAnswer) << applied;
      if (applied == kNoError) ++whole;
    }
    applying = false;
    runner.join();
    receiver->EnableCollection();

    EXPECT_TRUE(NoWorkingFolder(name));
    // Every listed segment opens from its files again, and the merge of
    // everything reads them all.
    receiver->ReleaseIndexReaders();
    EXPECT_EQ(ErrorCodeOf([&] { receiver->Optimize(false); }), kNoError);
    EXPECT_EQ(Holding(*receiver, u"own"), kOwnDocuments);
    if (whole > 0) {
      EXPECT_EQ(Holding(*receiver, u"sender"), 4);
    }
  }
}

}  // namespace
}  // namespace Toveld::Testing
