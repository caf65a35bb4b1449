// The folders of a collection that its deletion closes: each operation as
// the file system's folder until then, every one refused after, a stream
// opened before that writes on without reaching a folder made anew at the
// same path, and writers racing the close.
#include "collections/ClosableFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TempFolder.h"

namespace Toveld::Testing {
namespace {

class ClosableFoldersTest : public ::testing::Test {
 protected:
  ClosableFoldersTest() {
    std::filesystem::create_directories(collection_);
    std::filesystem::create_directories(partition_);
    WriteWholeFile(partition_ + "/kept", "kept");
  }

  TempFolder temp_;
  const std::string collection_ = temp_.Child("News");
  const std::string partition_ = temp_.Child("part");
  ClosableFolders folders_{u"News"};
};

TEST_F(ClosableFoldersTest, ClosingRefusesEveryOperationOfEveryFolder) {
  const Ref<Directory> own = folders_.Open(UTF8ToWide(collection_), false);
  const Ref<Directory> index = folders_.OpenDirectory(UTF8ToWide(partition_));
  Ref<OutputStream> early = own->CreateOutput(u"early");
  std::vector<WString> names;
  ASSERT_TRUE(index->List(names));
  EXPECT_EQ(names, std::vector<WString>{u"kept"});

  EXPECT_TRUE(folders_.CloseAndDelete(*own));
  EXPECT_FALSE(std::filesystem::exists(collection_));

  const std::function<void()> raising[] = {
      [&] { index->List(names); },
      [&] { index->FileModified(u"kept"); },
      [&] { index->FileLength(u"kept"); },
      [&] { index->OpenMappedFile(u"kept", true); },
      [&] { index->OpenFile(u"kept", true); },
      [&] { index->OpenInput(u"kept"); },
      [&] { index->CreateOutput(u"late"); },
      [&] { folders_.OpenDirectory(UTF8ToWide(partition_)); },
      [&] { folders_.Open(UTF8ToWide(collection_), true); },
  };
  for (const auto& operation : raising) EXPECT_EQ(ErrorCodeOf(operation), kErrorCollectionDeleted);
  EXPECT_FALSE(index->FileExists(u"kept"));
  EXPECT_FALSE(index->DeleteFile(u"kept"));
  EXPECT_FALSE(index->RenameFile(u"kept", u"moved"));
  EXPECT_FALSE(index->ReplaceFile(u"kept", u"moved"));
  EXPECT_FALSE(index->Sync());
  EXPECT_FALSE(index->DeleteAll());
  EXPECT_EQ(ReadWholeFile(partition_ + "/kept"), "kept");

  // A folder made anew at the deleted one's path gets nothing of what the
  // stream opened before the close still writes.
  std::filesystem::create_directories(collection_);
  early->WriteString(u"late text");
  early->Close();
  EXPECT_TRUE(std::filesystem::is_empty(collection_));
}

class ClosableFoldersStress : public ClosableFoldersTest {};

// Threads that write and replace files while the folders close: each stops
// at its first refusal, and the folder made anew at the path gets nothing.
TEST_F(ClosableFoldersStress, WritesRacingTheCloseNeverReachAFolderMadeAnew) {
  const Ref<Directory> own = folders_.Open(UTF8ToWide(collection_), false);
  std::atomic<int> written{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0;; ++i) {
        const WString name = UTF8ToWide("f" + std::to_string(t) + "_" + std::to_string(i));
        if (ErrorCodeOf([&] {
              Ref<OutputStream> out = own->CreateOutput(name + u".tmp");
              out->WriteString(name);
              out->Close();
            }) != kNoError ||
            !own->ReplaceFile(name + u".tmp", name)) {
          return;
        }
        ++written;
      }
    });
  }
  while (written < 40) std::this_thread::yield();
  EXPECT_TRUE(folders_.CloseAndDelete(*own));
  std::filesystem::create_directories(collection_);
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(std::filesystem::is_empty(collection_));
}

}  // namespace
}  // namespace Toveld::Testing
