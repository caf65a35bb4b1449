// A collection's settings file replaced by another collection's (a delta
// package's): only the other file's attribute tables come over, the
// receiver keeping its own partitions, crawlers, tags and settings; the new
// file is put in place through "collections.new", so that a crash or a
// failure leaves the old file whole, and taken into the registry, so that
// the next save keeps the new tables.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collections/settings/CollectionSettingsFile.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/ServerTree.h"
#include "tests/support/SettingsTestCollection.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

using Testing::ErrorCodeOf;
using Testing::Fault;
using Testing::FaultyDirectory;
using Testing::kNoError;
using Testing::SettingsTestCollection;

class CollectionSettingsReplaceTest : public testing::Test {
 protected:
  CollectionSettingsReplaceTest() {
    // The receiver's settings: one attribute and one value, a second
    // partition, a crawler, a tag pair, its own description and number of
    // searches. The sender's: others, its second partition in a folder of
    // its own.
    Save("receiver", u"old", u"old value", {"receiver-second", u"files", u"<r>", u"Receiver", 3});
    Save("sender", u"new", u"new value", {"elsewhere", u"web", u"<s>", u"Sender", 7});
    oldBytes = ReadWholeFile(folder.Child("receiver/collections"));
  }
  // What a settings file holds beside the registry.
  struct Places {
    std::string secondPartition;
    WString crawler;
    WString startTag;
    WString description;
    int32_t searchThreads;
  };
  WString Path(const std::string& name) const { return WidenLatin1(folder.Child(name)); }
  void Save(const std::string& name, const WString& attribute, const WString& value, const Places& places) {
    std::filesystem::create_directories(folder.Child(name));
    std::filesystem::create_directories(folder.Child(places.secondPartition));
    SettingsTestCollection collection(Path(name));
    collection.index->OpenPartitions({collection.path, Path(places.secondPartition)});
    collection.crawlers.push_back({places.crawler, true});
    collection.tags.emplace_back(places.startTag, u"</end>");
    collection.settings.Description = places.description;
    collection.settings.MaxSearchThreads = places.searchThreads;
    collection.registry.AddAttributeExclusive(attribute, attribute, true, true, false, kAttributeString, false,
                                              kUserOwner);
    collection.registry.InternValue(value);
  }
  // The receiver as a restart reads it.
  std::unique_ptr<SettingsTestCollection> Reopen(Ref<Directory> directory = nullptr) {
    auto collection = std::make_unique<SettingsTestCollection>(Path("receiver"), directory);
    collection->Load();
    return collection;
  }
  static bool Defines(SettingsTestCollection& collection, const WString& name) {
    Ref<AttributeDefinition> definition;
    return collection.registry.FindAttribute(name, definition);
  }
  void ExpectOldSettings() {
    EXPECT_EQ(ReadWholeFile(folder.Child("receiver/collections")), oldBytes);
    auto collection = Reopen();
    EXPECT_TRUE(Defines(*collection, u"old"));
    EXPECT_FALSE(Defines(*collection, u"new"));
  }

  ScopedServerTree server;
  TempFolder folder;
  std::string oldBytes;
};

TEST_F(CollectionSettingsReplaceTest, TheReplacedTablesAreInUseAndKeptByTheNextSave) {
  auto receiver = Reopen();
  receiver->file.ReplaceFrom(*MakeFSDirectory(Path("sender"), false), u"collections");
  EXPECT_TRUE(Defines(*receiver, u"new"));
  EXPECT_FALSE(Defines(*receiver, u"old"));
  EXPECT_EQ(receiver->registry.InternValue(u"new value"), 0) << "the sender's value table";
  EXPECT_FALSE(std::filesystem::exists(folder.Child("receiver/collections.new")));

  receiver->file.Save();
  receiver.reset();
  auto reread = Reopen();
  EXPECT_TRUE(Defines(*reread, u"new"));
  EXPECT_FALSE(Defines(*reread, u"old"));
}

// The sender's file names its own folders and crawlers: none of them
// reaches the receiver, in memory or once its file is read again.
TEST_F(CollectionSettingsReplaceTest, TheReceiverKeepsItsOwnPartitionsCrawlersTagsAndSettings) {
  const std::vector<WString> partitions = {Path("receiver"), Path("receiver-second")};
  auto receiver = Reopen();
  ASSERT_EQ(receiver->PartitionPaths(), partitions);
  receiver->file.ReplaceFrom(*MakeFSDirectory(Path("sender"), false), u"collections");
  EXPECT_EQ(receiver->PartitionPaths(), partitions);
  receiver.reset();

  auto reread = Reopen();
  EXPECT_TRUE(Defines(*reread, u"new"));
  EXPECT_FALSE(Defines(*reread, u"old"));
  EXPECT_EQ(reread->PartitionPaths(), partitions) << "never the sender's folder";
  ASSERT_EQ(reread->crawlers.size(), 1u);
  EXPECT_EQ(reread->crawlers[0].name, u"files");
  ASSERT_EQ(reread->tags.size(), 1u);
  EXPECT_EQ(reread->tags[0].first, u"<r>");
  EXPECT_EQ(reread->settings.Description, u"Receiver");
  EXPECT_EQ(reread->settings.MaxSearchThreads, 3);
}

TEST_F(CollectionSettingsReplaceTest, ACrashBeforeTheRenameLeavesTheOldFile) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(MakeFSDirectory(Path("receiver"), false));
    auto receiver = Reopen(faulty);
    faulty->ExitAt(Fault::Rename, 1, u"collections");
    try {
      receiver->file.ReplaceFrom(*MakeFSDirectory(Path("sender"), false), u"collections");
    } catch (...) {
      _exit(3);
    }
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), FaultyDirectory::kInjectedExitCode);
  ExpectOldSettings();
}

TEST_F(CollectionSettingsReplaceTest, AFailedWriteOrAnUnreadableFileChangesNothing) {
  {
    Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(MakeFSDirectory(Path("receiver"), false));
    auto receiver = Reopen(faulty);
    faulty->FailAt(Fault::Write, 1, u"collections.new");
    EXPECT_EQ(ErrorCodeOf([&] {
                receiver->file.ReplaceFrom(*MakeFSDirectory(Path("sender"), false), u"collections");
              }),
              kErrorWriteBytes);
    EXPECT_TRUE(Defines(*receiver, u"old"));
    EXPECT_FALSE(std::filesystem::exists(folder.Child("receiver/collections.new")));
  }
  ExpectOldSettings();

  // A settings file cut short is refused before anything is written.
  const std::string sender = ReadWholeFile(folder.Child("sender/collections"));
  WriteWholeFile(folder.Child("sender/collections"), sender.substr(0, sender.size() / 2));
  {
    auto receiver = Reopen();
    EXPECT_EQ(ErrorCodeOf([&] {
                receiver->file.ReplaceFrom(*MakeFSDirectory(Path("sender"), false), u"collections");
              }),
              kErrorReadFile);
    EXPECT_TRUE(Defines(*receiver, u"old"));
  }
  ExpectOldSettings();
}

}  // namespace
}  // namespace Toveld
