// A delta package applied again and again while another thread runs one
// other operation on the same collection again and again: partition
// changes, rebalances, optimizations, adds with flushes, builds of
// packages, disables, other applies. Whatever each call answers, the index
// stays whole (every segment it lists opens from its files, a merge of
// everything succeeds, nothing is lost of the collection's own documents)
// and no working folder is left.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

constexpr int kApplies = 8;
constexpr int kOwnDocuments = 6;

class CollectionPackageStress : public CollectionFixture {
 protected:
  static void Fill(CollectionImpl& collection, const WString& host, int count) {
    for (int i = 0; i < count; ++i) {
      const WString url = FormatWide(u"http://%ls/%d", host, i);
      ASSERT_EQ(Add(collection, MakeDocument(u"Shared words and " + url, url)), IndexManager::kAddAccepted);
    }
    collection.Flush(false);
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

struct Other {
  const char* what;
  // One call of the operation on the receiver; `round` counts the calls.
  std::function<void(CollectionImpl& receiver, int round)> call;
  // An error the applies may answer while this operation runs.
  int32_t applyMayAnswer;
};

TEST_F(CollectionPackageStress, AppliesBesideOtherOperationsLeaveTheIndexWhole) {
  Ref<CollectionImpl> sender = Open(u"Sender", 2);
  Fill(*sender, u"sender", 4);
  const WString package = FolderOf(u"package.zip");
  ASSERT_EQ(sender->BuildCollectionDelta(1, package), 0);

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
