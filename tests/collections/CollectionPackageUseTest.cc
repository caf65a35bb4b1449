// Delta packages applied to a collection that other calls change meanwhile:
// a disable that arrives while a package is applied waits for the apply,
// and no failure of an apply leaves the index listing segments of its
// working folder once that folder is gone.
#include <filesystem>
#include <optional>
#include <string>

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
      if (entry.path().filename().string().starts_with("delta")) return false;
    }
    return true;
  }
};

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

}  // namespace
}  // namespace Toveld::Testing
