// The collection manager over a server tree: names in any case and the
// errors of each operation, where collections live and how they are
// listed across restarts, ids, remote entries, purge, delete, remove,
// merge failures, refused names and the process-wide instance.
#include "collections/CollectionManagerImpl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collections/CollectionImpl.h"
#include "collections/CollectionFolders.h"
#include "collections/CollectionManager.h"
#include "collections/remote/RemoteCollectionImpl.h"
#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FakeCrawler.h"
#include "tests/support/ManagerTree.h"

namespace Toveld::Testing {
namespace {

using Location = CollectionListFile::Location;

// Each test starts with a manager running over a tree of its own. A test that writes the
// collection list by hand resets the manager first, because the list is read when a manager is
// made.
class CollectionManagerTest : public ::testing::Test {
 protected:
  CollectionManagerTest() { manager.emplace(); }

  // The old manager is gone completely, its merge thread included, before the new one reads the
  // tree. Tests set their collection references to null before they call this.
  void Restart() {
    manager.reset();
    manager.emplace();
  }

  static bool IsFolder(const WString& path) { return std::filesystem::is_directory(ToUtf8String(path)); }

  // Compares names exactly, unlike the manager, so a test can check the spelling that was written.
  // The result points into `list`: with a temporary list it may be used only within the same
  // expression.
  const CollectionListFile::Entry* ListedEntry(const CollectionListFile::List& list, WStringView name) {
    for (const auto& entry : list.entries) {
      if (entry.name == name) return &entry;
    }
    return nullptr;
  }

  // Declared before the manager, so that it is destroyed after it.
  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager;
};

TEST_F(CollectionManagerTest, NamesAreOneInAnyCaseAndUnknownOnesAreRefused) {
  Ref<Collection> news = manager->CreateCollection(u"News", u"");
  EXPECT_EQ(ErrorCodeOf([&] { manager->CreateCollection(u"NEWS", u""); }), kErrorCollectionExists);
  // The folder is in use as well, which has an error of its own. Getting the name's error shows
  // that the name is checked first.
  EXPECT_EQ(ErrorCodeOf([&] { manager->AddCollection(u"news", news->GetPath()); }), kErrorCollectionExists);
  EXPECT_EQ(manager->GetCollection(u"nEwS").get(), news.get());
  EXPECT_TRUE(manager->CollectionExists(u"NEWS"));
  EXPECT_EQ(manager->GetCollectionById(news->GetId()).get(), news.get());
  // Only one collection exists here, so the id after its own belongs to none.
  EXPECT_EQ(ErrorCodeOf([&] { manager->GetCollectionById(news->GetId() + 1); }), kErrorNoSuchCollectionId);
  // The names differ in case only, so comparing them as plain text would miss that both mean one
  // collection.
  EXPECT_EQ(ErrorCodeOf([&] { manager->MergeCollections(u"News", u"nEWS", false); }), kErrorMergeWithItself);
  EXPECT_EQ(manager->GetNumberOfCollections(), 1);

  // These calls differ only in the operation. Merge appears twice because the unknown name can be
  // the target or the source.
  const std::vector<std::function<void()>> byName = {
      [&] { manager->GetCollection(u"Sport"); },
      [&] { manager->CloseCollection(u"Sport"); },
      [&] { manager->DisableCollection(u"Sport"); },
      [&] { manager->EnableCollection(u"Sport"); },
      [&] { manager->PurgeCollection(u"Sport"); },
      [&] { manager->DeleteCollection(u"Sport"); },
      [&] { manager->RemoveCollection(u"Sport"); },
      [&] { manager->RenameCollection(u"Sport", u"Other"); },
      [&] { manager->MergeCollections(u"Sport", u"News", false); },
      [&] { manager->MergeCollections(u"News", u"Sport", false); },
  };
  for (size_t i = 0; i < byName.size(); ++i) {
    WString message;
    EXPECT_EQ(ErrorCodeOf(byName[i], &message), kErrorNoSuchCollection) << "operation " << i;
    // The error has to name the unknown collection, which matters for a merge, where two names
    // were given.
    EXPECT_NE(message.find(u"Sport"), WString::npos) << "operation " << i;
  }
  EXPECT_FALSE(manager->CollectionExists(u"Sport"));
  EXPECT_EQ(manager->GetNumberOfCollections(), 1);
  EXPECT_EQ(news->GetStatus(), COLLECTION_CLOSED) << "a failed merge closed nothing";
}

TEST_F(CollectionManagerTest, CollectionsLiveInTheDefaultFolderOrASubFolderOfTheOneGiven) {
  Ref<Collection> plain = manager->CreateCollection(u"Plain", u"");
  std::filesystem::create_directory(tree.tree().Child("elsewhere"));
  // The given folder is only the base: the collection goes into a sub-folder named after it.
  Ref<Collection> placed = manager->CreateCollection(u"Placed", tree.Child("elsewhere"));
  EXPECT_EQ(plain->GetPath(), tree.Bin() + u"Plain/");
  EXPECT_EQ(placed->GetPath(), tree.Child("elsewhere/Placed/"));
  EXPECT_TRUE(IsFolder(placed->GetPath()));
  EXPECT_NE(plain->GetId(), placed->GetId());

  const CollectionListFile::List list = tree.Listed();
  ASSERT_EQ(list.entries.size(), 2u);
  // Entries are written in name order and not in order of creation: "Placed" was made second but
  // sorts before "Plain".
  EXPECT_EQ(list.entries[0].name, u"Placed") << "name order";
  EXPECT_EQ(list.entries[0].location, Location::kFolder);
  EXPECT_EQ(list.entries[0].folder, tree.Child("elsewhere/Placed/"));
  EXPECT_EQ(list.entries[1].location, Location::kDefaultFolder);
  // The counter is saved with the list, so the collection created after the restart below gets id
  // 2 and not one already given.
  EXPECT_EQ(list.nextId, 2u);

  // A renamed default collection keeps its folder, which no longer is the
  // default folder of its name.
  EXPECT_TRUE(manager->RenameCollection(u"Plain", u"Renamed"));
  // The clash is found although the case differs from the listed "Placed".
  EXPECT_EQ(ErrorCodeOf([&] { manager->RenameCollection(u"Renamed", u"PLACED"); }), kErrorCollectionExists);
  EXPECT_TRUE(manager->RenameCollection(u"Renamed", u"RENAMED")) << "its own name in another case";
  EXPECT_EQ(plain->GetName(), u"RENAMED") << "it answers the name it is listed under";
  const CollectionListFile::List afterRename = tree.Listed();
  const CollectionListFile::Entry* renamed = ListedEntry(afterRename, u"RENAMED");
  ASSERT_NE(renamed, nullptr);
  // An entry marked as default has its folder worked out from its name, which would now give
  // "RENAMED" instead of "Plain". The entry must therefore state the folder.
  EXPECT_EQ(renamed->location, Location::kFolder);

  // The id is noted before the reference is dropped, to show that it stays the same across the
  // restart.
  const int32_t id = plain->GetId();
  plain = nullptr;
  placed = nullptr;
  Restart();
  Ref<Collection> found = manager->GetCollection(u"renamed");
  EXPECT_EQ(found->GetPath(), tree.Bin() + u"Plain/");
  EXPECT_EQ(manager->GetCollectionById(id).get(), found.get());
  EXPECT_EQ(manager->CreateCollection(u"Third", u"")->GetId(), 2);

  // The vector starts with an entry that is not the manager's. A size of 3 below shows that the
  // call replaces the contents and does not append.
  std::vector<CollectionInfo> status = {{u"stale", COLLECTION_IN_USE, {}}};
  manager->GetAllCollectionStatus(status);
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0].name, u"Placed");
  EXPECT_EQ(status[1].name, u"RENAMED");
  EXPECT_EQ(status[2].name, u"Third");
}

TEST_F(CollectionManagerTest, AFolderDeletedWhileDownIsLoggedAndDropped) {
  manager->CreateCollection(u"Gone", u"");
  manager->CreateCollection(u"Kept", u"");
  // The folder is removed while no manager runs, so that the loss is found when the list is read.
  manager.reset();
  std::filesystem::remove_all(tree.BinDir() + "Gone");
  manager.emplace();
  EXPECT_NE(tree.GeneralLogLines().find("Error reading collection Gone directory " + tree.BinDir() + "Gone\n"),
            std::string::npos);
  EXPECT_FALSE(manager->CollectionExists(u"Gone"));
  // Disabling writes the list, and the dropped collection is no longer among its entries.
  manager->DisableCollection(u"Kept");  // any save
  const CollectionListFile::List list = tree.Listed();
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].name, u"Kept");
}

// Only a collection that is disabled (3) when the list is written comes
// back disabled; one whose users have not left yet comes back usable.
TEST_F(CollectionManagerTest, OnlyADisabledCollectionIsListedAsDisabled) {
  Ref<Collection> disabled = manager->CreateCollection(u"Disabled", u"");
  auto& disabledImpl = static_cast<CollectionImpl&>(*disabled);
  // With a user inside, disabling only becomes pending. The Release below is what completes it, so
  // the status is final before the manager writes the list.
  disabledImpl.Acquire();
  disabled->DisableCollection();
  disabledImpl.Release();
  ASSERT_EQ(disabled->GetStatus(), COLLECTION_DISABLED);
  // The collection is disabled already. This call goes through the manager to have that state
  // written to the list.
  manager->DisableCollection(u"Disabled");
  EXPECT_TRUE(ListedEntry(tree.Listed(), u"Disabled")->disabled);

  // Written while its user is still inside.
  Ref<Collection> pending = manager->CreateCollection(u"Pending", u"");
  auto& pendingImpl = static_cast<CollectionImpl&>(*pending);
  pendingImpl.Acquire();
  // The list is written during this call, while the status is still pending. The later Release
  // changes the status but does not write the list again.
  manager->DisableCollection(u"Pending");
  EXPECT_EQ(pending->GetStatus(), COLLECTION_DISABLE_PENDING);
  pendingImpl.Release();
  EXPECT_FALSE(ListedEntry(tree.Listed(), u"Pending")->disabled);

  pending = nullptr;
  disabled = nullptr;
  Restart();
  // The restart went by the list, so this collection takes documents although its last user's
  // leaving had completed the disabling.
  EXPECT_EQ(AddTo(*manager->GetCollection(u"Pending"), NewDocument(u"Text.", u"http://a/")), 0);
  EXPECT_EQ(ErrorCodeOf([&] { AddTo(*manager->GetCollection(u"Disabled"), NewDocument(u"Text.", u"http://a/")); }),
            kErrorCollectionDisabled);
  manager->EnableCollection(u"Disabled");
  // Enabling writes the list as well, so a later restart would find the collection usable.
  EXPECT_FALSE(ListedEntry(tree.Listed(), u"Disabled")->disabled);
  EXPECT_EQ(AddTo(*manager->GetCollection(u"Disabled"), NewDocument(u"Text.", u"http://a/")), 0);
}

TEST_F(CollectionManagerTest, RemoveKeepsTheFolderThatAddListsAgainAndDeleteRemovesIt) {
  Ref<Collection> kept = manager->CreateCollection(u"Kept", u"");
  AddTo(*kept, NewDocument(u"Kept text.", u"http://a/"));
  kept->Flush(false);
  const WString folder = kept->GetPath();
  const int32_t id = kept->GetId();
  kept = nullptr;
  // Removing takes the collection off the list and out of the id index but leaves its files alone.
  manager->RemoveCollection(u"KEPT");
  EXPECT_FALSE(manager->CollectionExists(u"Kept"));
  EXPECT_EQ(ErrorCodeOf([&] { manager->GetCollectionById(id); }), kErrorNoSuchCollectionId);
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_TRUE(tree.Listed().entries.empty());

  // An empty folder means the default place when creating, but adding has to be told which
  // existing folder to take.
  EXPECT_EQ(ErrorCodeOf([&] { manager->AddCollection(u"Again", u""); }), kErrorNotAFolder);
  // The folder is given without its final slash, and GetPath gives it back with one.
  Ref<Collection> again = manager->AddCollection(u"Again", folder.substr(0, folder.size() - 1));
  EXPECT_EQ(again->GetPath(), folder);
  EXPECT_EQ(again->GetNumberOfDocuments(99), 1);
  EXPECT_EQ(ListedEntry(tree.Listed(), u"Again")->folder, folder);

  again = nullptr;
  // Unlike the removal above, this deletes the folder too.
  manager->DeleteCollection(u"again");
  EXPECT_FALSE(IsFolder(folder));
  EXPECT_EQ(manager->GetNumberOfCollections(), 0);
  EXPECT_TRUE(tree.Listed().entries.empty());
  const std::string log = tree.GeneralLogLines();
  // The log uses the name as the caller spelled it, "KEPT" and "again", not as it was listed. A
  // removal is logged with the same word as a deletion.
  EXPECT_NE(log.find("Collection Kept created\nCollection KEPT deleted\nCollection Again added\n"
                     "Collection again deleted\n"),
            std::string::npos)
      << log;
}

// A collection removed from the list keeps its folder for addCollection:
// a new collection of its name, in the default folder or in a folder
// given, gets a free folder, empty, and the kept one is added back whole,
// with its documents and its crawler. Adding a folder that does not exist
// is refused, naming it, and makes nothing.
TEST_F(CollectionManagerTest, ANewCollectionNeverTakesTheFolderARemovedOneKept) {
  FakeCrawlerTypes types;
  // The fake crawler type is available while this object lives, so the manager has to be gone
  // before the test body ends.
  CrawlerTypeHookScope hook(types);
  std::filesystem::create_directory(tree.tree().Child("elsewhere"));
  std::vector<WString> kept;
  // The first round uses the default folder, the second a folder given by the caller. Both leave a
  // kept folder behind for the loop further down.
  for (const WString& base : {WString(), tree.Child("elsewhere")}) {
    Ref<Collection> collection = manager->CreateCollection(u"Kept", base);
    for (int i = 0; i < 20; ++i) {
      const WString number = WidenLatin1(std::to_string(i));
      AddTo(*collection, NewDocument(u"Kept text " + number + u".", u"http://kept/" + number));
    }
    collection->CreateCrawler(FakeCrawlerTypes::kType, u"files");
    collection->Flush(false);
    kept.push_back(collection->GetPath());
    collection = nullptr;
    manager->RemoveCollection(u"Kept");

    Ref<Collection> fresh = manager->CreateCollection(u"Kept", base);
    // The removed collection's folder still occupies "Kept", so the new one of the same name gets
    // "Kept-2" under the same base.
    EXPECT_EQ(fresh->GetPath(), NewCollectionFolder(base, tree.Bin(), u"Kept-2"));
    EXPECT_EQ(fresh->GetNumberOfDocuments(kLanguageAll), 0);
    std::vector<CrawlerInfo> crawlers;
    fresh->GetAllCrawlerStatus(crawlers);
    EXPECT_TRUE(crawlers.empty());
    fresh = nullptr;
    // This deletes the new collection with its "Kept-2" folder, which also frees the name for the
    // next round. The kept folder has to remain.
    manager->DeleteCollection(u"Kept");
    EXPECT_TRUE(IsFolder(kept.back()));
  }
  // Both folders are added back under new names, since the two collections have to be listed side
  // by side.
  for (size_t i = 0; i < kept.size(); ++i) {
    const WString name = u"Restored" + WidenLatin1(std::to_string(i));
    Ref<Collection> restored = manager->AddCollection(name, kept[i]);
    EXPECT_EQ(restored->GetNumberOfDocuments(kLanguageAll), 20);
    std::vector<CrawlerInfo> crawlers;
    restored->GetAllCrawlerStatus(crawlers);
    ASSERT_EQ(crawlers.size(), 1u);
    EXPECT_EQ(crawlers[0].name, u"files");
  }

  const WString missing = tree.Child("elsewhere/Mistyped");
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { manager->AddCollection(u"Mistyped", missing); }, &message), kErrorNotAFolder);
  // Building the expected error from the path checks that the message names the folder that was
  // asked for.
  EXPECT_EQ(message, ServerRuntimeError(kErrorNotAFolder, missing).message);
  EXPECT_FALSE(std::filesystem::exists(ToUtf8String(missing)));
  EXPECT_FALSE(manager->CollectionExists(u"Mistyped"));
  // Just the two restored collections are listed, so the refused one left no entry.
  EXPECT_EQ(tree.Listed().entries.size(), 2u);
  // The manager is a member of the fixture and would outlive the crawler types, which are locals
  // of this test. It is destroyed here, while they still exist.
  manager.reset();
}

// Two entries of a damaged list that share an id: unlisting one leaves the
// id with the other.
TEST_F(CollectionManagerTest, AnIdLeavesTheIndexOnlyWithItsOwnCollection) {
  manager.reset();
  std::filesystem::create_directories(tree.BinDir() + "First");
  std::filesystem::create_directories(tree.BinDir() + "Second");
  // Both entries carry id 5, with 6 as the next id. Their folders were made above because an entry
  // without its folder is dropped on reading.
  tree.List({{{u"First", Location::kDefaultFolder, {}, false, 5}, {u"Second", Location::kDefaultFolder, {}, false, 5}},
             6});
  manager.emplace();
  Ref<Collection> first = manager->GetCollection(u"First");
  // When two entries claim one id, the lookup answers with the first.
  ASSERT_EQ(manager->GetCollectionById(5).get(), first.get());
  manager->RemoveCollection(u"Second");
  EXPECT_EQ(manager->GetCollectionById(5).get(), first.get());
  EXPECT_TRUE(manager->RenameCollection(u"First", u"Renamed"));
  // Renaming must not lose the id either, as clients may hold on to it.
  EXPECT_EQ(manager->GetCollectionById(5).get(), first.get());
  // A new collection never takes an id that is in use.
  first = nullptr;
  manager.reset();
  // The counter is as low as an id in use: it says 5 and "First" has 5. The new collection must
  // get 6.
  tree.List({{{u"First", Location::kDefaultFolder, {}, false, 5}}, 5});
  manager.emplace();
  EXPECT_EQ(manager->CreateCollection(u"New", u"")->GetId(), 6);
  EXPECT_EQ(manager->GetCollectionById(5)->GetName(), u"First");
}

TEST_F(CollectionManagerTest, RemoteEntriesAreListedAsRemoteCollectionsAndWrittenBack) {
  manager.reset();
  // For a remote entry the folder field holds host and port. It is written as disabled, with an id
  // far above the counter of 3, to see what becomes of both.
  const CollectionListFile::Entry remote{u"Far", Location::kRemote, u"host.example:7000", true, 77};
  tree.List({{remote}, 3});
  manager.emplace();
  const Ref<Collection> far = manager->GetCollection(u"far");
  EXPECT_NE(dynamic_cast<RemoteCollectionImpl*>(far.get()), nullptr);
  EXPECT_EQ(far->GetName(), u"Far");
  EXPECT_EQ(far->GetPath(), u"host.example:7000");
  EXPECT_EQ(far->GetId(), 77);
  EXPECT_EQ(ErrorCodeOf([&] { manager->GetCollectionById(77); }), kErrorNoSuchCollectionId)
      << "a remote collection read from the list is not in the id index";
  EXPECT_EQ(ErrorCodeOf([&] { manager->CreateCollection(u"FAR", u""); }), kErrorCollectionExists);
  // Creating collections rewrites the list, which shows whether the remote entry survives a save.
  // "Alpha" and "Near" sort on either side of "Far", so it is expected at index 1.
  manager->CreateCollection(u"Near", u"");
  manager->CreateCollection(u"Alpha", u"");
  const CollectionListFile::List list = tree.Listed();
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[1].name, u"Far") << "name order";
  EXPECT_EQ(list.entries[1].location, remote.location);
  EXPECT_EQ(list.entries[1].folder, remote.folder);
  EXPECT_FALSE(list.entries[1].disabled) << "a remote collection is in use as far as this server knows";
  EXPECT_EQ(list.entries[1].id, remote.id);
  // The two new collections took ids 3 and 4, which leaves 5. The remote id 77 does not move the
  // counter.
  EXPECT_EQ(list.nextId, 5u);
}

TEST_F(CollectionManagerTest, CountsAndAPurgeThatFailsWritesNoPurgedLine) {
  EXPECT_EQ(manager->GetNumDocsInAllCollections(), 0);
  Ref<Collection> a = manager->CreateCollection(u"A", u"");
  Ref<Collection> b = manager->CreateCollection(u"B", u"");
  AddTo(*a, NewDocument(u"One.", u"http://1/"));
  AddTo(*a, NewDocument(u"Two.", u"http://2/"));
  AddTo(*b, NewDocument(u"Three.", u"http://3/"));
  a->Flush(false);
  b->Flush(false);
  // The count covers the collections together: two documents in A and one in B.
  EXPECT_EQ(manager->GetNumDocsInAllCollections(), 3);
  manager->PurgeCollection(u"b");
  EXPECT_EQ(manager->GetNumDocsInAllCollections(), 2);
  EXPECT_NE(tree.GeneralLogLines().find("Collection b Purged\n"), std::string::npos);

  FakeCrawlerTypes types;
  CrawlerTypeHookScope hook(types);
  Ref<ICrawler> crawler = a->CreateCrawler(FakeCrawlerTypes::kType, u"web");
  // The fake crawler now refuses to be removed, which makes the purge fail part of the way. The
  // cast holds because the collection made this crawler from the fake type.
  static_cast<FakeCrawler*>(crawler.get())->failRemoval = true;
  EXPECT_EQ(ErrorCodeOf([&] { manager->PurgeCollection(u"A"); }), kErrorInternal);
  // The line is written only once a purge has succeeded, so the log does not claim one that
  // failed.
  EXPECT_EQ(tree.GeneralLogLines().find("Collection A Purged"), std::string::npos);

  // A disabled collection counts nothing and the sum goes on.
  auto& impl = static_cast<CollectionImpl&>(*a);
  // The user inside makes the disabling pending, and the Release completes it, so the count below
  // meets a collection that is fully disabled.
  impl.Acquire();
  manager->DisableCollection(u"A");
  impl.Release();
  // B has been empty since its purge, so 0 means that nothing of A is counted, and that meeting it
  // raises no error.
  EXPECT_EQ(manager->GetNumDocsInAllCollections(), 0);
  // The collections and their crawlers go while the crawler types exist.
  crawler = nullptr;
  a = nullptr;
  b = nullptr;
  manager.reset();
}

// A synchronous merge moves y's documents into x and y leaves the list,
// collection.dat and the disk. Neither collection was flushed: the
// documents y accepted and still holds in memory arrive too.
TEST_F(CollectionManagerTest, AMergeMovesTheDocumentsAndDeletesAndLogsTheSecondCollection) {
  Ref<Collection> x = manager->CreateCollection(u"x", u"");
  Ref<Collection> y = manager->CreateCollection(u"y", u"");
  AddTo(*x, NewDocument(u"Ex.", u"http://x/"));
  AddTo(*y, NewDocument(u"Why.", u"http://y/"));
  AddTo(*y, NewDocument(u"Why again.", u"http://y/2"));
  const WString yFolder = y->GetPath();
  // The test gives up its reference, as the merge is going to delete this collection.
  y = nullptr;
  // The first name receives the documents, the second is emptied and deleted.
  manager->MergeCollections(u"X", u"Y", false);
  EXPECT_FALSE(manager->CollectionExists(u"y"));
  EXPECT_EQ(ListedEntry(tree.Listed(), u"y"), nullptr);
  // One document of its own and two from y.
  EXPECT_EQ(x->GetNumberOfDocuments(99), 3);
  EXPECT_FALSE(IsFolder(yFolder));
  // The source is deleted as a delete by name deletes it.
  EXPECT_NE(tree.GeneralLogLines().find("Collection y deleted\n"), std::string::npos) << tree.GeneralLogLines();
  x = nullptr;
  Restart();
  // Reading the count through a new manager shows that the merged documents are on disk and not
  // just in memory.
  EXPECT_EQ(manager->GetCollection(u"x")->GetNumberOfDocuments(99), 3);
}

// A collection of two partitions cannot be merged, so the merge fails before
// anything was deleted: the merged-away collection comes back.
TEST_F(CollectionManagerTest, AFailedMergeListsTheSecondCollectionAgain) {
  // The general log grows over both rounds, so one failure line is expected after the first and
  // two after the second.
  size_t failures = 0;
  for (const bool asynchronous : {false, true}) {
    SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
    Ref<Collection> x = manager->CreateCollection(u"x", u"");
    Ref<Collection> y = manager->CreateCollection(u"y", u"");
    // The second partition is what makes the merge fail. It lies inside y's own folder.
    y->AddPartition(y->GetPath() + u"second/");
    AddTo(*y, NewDocument(u"Why.", u"http://y/"));
    y->Flush(false);
    const int32_t yId = y->GetId();
    y = nullptr;
    x = nullptr;
    if (asynchronous) {
      // The failure of an asynchronous merge does not reach the caller, so the round is judged by
      // the log and the list after the thread has ended.
      manager->MergeCollections(u"X", u"Y", true);
      Restart();  // waits for the merge thread
    } else {
      EXPECT_EQ(ErrorCodeOf([&] { manager->MergeCollections(u"X", u"Y", false); }), kErrorMergeSeveralPartitions);
    }
    ASSERT_TRUE(manager->CollectionExists(u"y"));
    // The collection comes back under its former id and with its document, so clients that hold
    // the id are not cut off.
    EXPECT_EQ(manager->GetCollectionById(yId)->GetNumberOfDocuments(99), 1);
    EXPECT_NE(ListedEntry(tree.Listed(), u"y"), nullptr);
    const std::string log = tree.GeneralLogLines();
    size_t logged = 0;
    for (size_t at = log.find("Merging collection y into x ended by error 67"); at != std::string::npos;
         at = log.find("Merging collection y into x", at + 1)) {
      ++logged;
    }
    EXPECT_EQ(logged, ++failures);
    // Both names are freed for the next round, which creates them again.
    manager->DeleteCollection(u"x");
    manager->DeleteCollection(u"y");
  }
}

// A disabled collection takes no use, so it cannot be flushed for the merge:
// the merge is refused before anything is copied, and the collection is
// listed again with its documents.
TEST_F(CollectionManagerTest, ADisabledCollectionIsNotMergedAndIsListedAgain) {
  Ref<Collection> x = manager->CreateCollection(u"x", u"");
  Ref<Collection> y = manager->CreateCollection(u"y", u"");
  AddTo(*y, NewDocument(u"Why.", u"http://y/"));
  y->Flush(false);
  manager->DisableCollection(u"y");
  EXPECT_EQ(ErrorCodeOf([&] { manager->MergeCollections(u"x", u"y", false); }), kErrorCollectionDisabled);
  // The target stays empty, so the refusal came before the copying.
  EXPECT_EQ(x->GetNumberOfDocuments(99), 0);
  ASSERT_TRUE(manager->CollectionExists(u"y"));
  EXPECT_NE(ListedEntry(tree.Listed(), u"y"), nullptr);
  manager->EnableCollection(u"y");
  // The reference taken before the merge sees the effect of enabling by name, so the collection
  // listed again is the same object. The count is asked only now because a disabled collection
  // takes no use.
  EXPECT_EQ(y->GetNumberOfDocuments(99), 1);
}

TEST_F(CollectionManagerTest, NamesThatWouldLeaveTheBaseFolderAreRefused) {
  // The last literal is split because a hex escape takes in all the hex digits that follow it:
  // written in one piece, "\x01b" would be a single character and not a control character followed
  // by "b".
  const WString names[] = {u"../x", u"a/b", u"a\\b", u"", u".", u"..", WString(u"a\x01" u"b")};
  // This folder is not created, so the checks below can tell whether a refused call made it.
  const WString folder = tree.Child("placed");
  manager->CreateCollection(u"Fine", u"");
  for (const WString& name : names) {
    SCOPED_TRACE(ToUtf8String(name));
    EXPECT_EQ(ErrorCodeOf([&] { manager->CreateCollection(name, u""); }), kErrorBadCollectionName);
    EXPECT_EQ(ErrorCodeOf([&] { manager->CreateCollection(name, folder); }), kErrorBadCollectionName);
    EXPECT_EQ(ErrorCodeOf([&] { manager->AddCollection(name, folder); }), kErrorBadCollectionName);
    // Renaming is held to the same rule as creating, otherwise a bad name could come in through a
    // collection that was made properly.
    EXPECT_EQ(ErrorCodeOf([&] { manager->RenameCollection(u"Fine", name); }), kErrorBadCollectionName);
  }
  EXPECT_EQ(manager->GetNumberOfCollections(), 1);
  // From the base "placed", the name "../x" would lead to "x" in the tree itself.
  EXPECT_FALSE(std::filesystem::exists(tree.tree().Child("x")));
  EXPECT_FALSE(std::filesystem::exists(tree.tree().Child("placed")));
  std::vector<std::string> inBin;
  for (const auto& entry : std::filesystem::directory_iterator(tree.BinDir())) {
    // Only folders matter here, as a collection is a folder and other files may lie beside it.
    if (entry.is_directory()) inBin.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(inBin, std::vector<std::string>{"Fine"});
}

TEST_F(CollectionManagerTest, TheProcessWideManagerIsMadeAgainAfterItWasDestroyed) {
  manager->CreateCollection(u"Listed", u"");
  // The fixture's manager is destroyed first, so that two managers do not work on one tree.
  manager.reset();
  CollectionManagerImpl& first = CollectionManager::Instance();
  // Further calls return the same object until it is destroyed.
  EXPECT_EQ(&CollectionManager::Instance(), &first);
  EXPECT_TRUE(first.CollectionExists(u"Listed"));
  first.CreateCollection(u"Second", u"");
  // From here on `first` refers to a destroyed object and must not be used.
  CollectionManager::Destroy();
  CollectionManager::Destroy();  // none: nothing happens
  // Instance makes a new manager after Destroy, and this one finds both collections in the saved
  // list.
  EXPECT_EQ(CollectionManager::Instance().GetNumberOfCollections(), 2);
  // The process-wide manager does not belong to the fixture, so it is destroyed by hand before the
  // tree goes.
  CollectionManager::Destroy();
}

}  // namespace
}  // namespace Toveld::Testing
