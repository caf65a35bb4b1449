// What the collection manager does with arguments a client should not give:
// a folder another collection or a partition already uses, paths and names
// that would not stay what they say, changes to a read-only collection. Each
// row is refused with its error and changes nothing; a renamed collection
// answers its new name and its folder is given to no other collection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collections/CollectionImpl.h"
#include "collections/CollectionManagerImpl.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/ManagerTree.h"

namespace Toveld::Testing {
namespace {

WString Url(int i) { return u"http://docs.example/" + WidenLatin1(std::to_string(i)); }
// A text of its own for each document: copies are refused.
WString Text(int i) { return u"Text of document " + WidenLatin1(std::to_string(i)) + u"."; }

class CollectionManagerBadArgumentsTest : public ::testing::Test {
 protected:
  CollectionManagerBadArgumentsTest() { manager.emplace(); }

  Ref<Collection> Filled(const WString& name, int documents) {
    Ref<Collection> collection = manager->CreateCollection(name, u"");
    for (int i = 0; i < documents; ++i) AddTo(*collection, NewDocument(Text(i), Url(i)));
    collection->Flush(false);
    return collection;
  }
  std::vector<WString> Listed() {
    std::vector<CollectionInfo> status;
    manager->GetAllCollectionStatus(status);
    std::vector<WString> names;
    for (const CollectionInfo& info : status) names.push_back(info.name);
    return names;
  }
  static bool Exists(const WString& path) { return std::filesystem::exists(ToUtf8String(path)); }

  ManagerTree tree;
  std::optional<CollectionManagerImpl> manager;
};

TEST_F(CollectionManagerBadArgumentsTest, EachBadArgumentIsRefusedAndChangesNothing) {
  Ref<Collection> a = Filled(u"A", 5);
  Ref<Collection> b = Filled(u"B", 2);
  Ref<Collection> frozen = Filled(u"Frozen", 1);
  frozen->SetReadOnly(true);
  // A's second partition, in the tree's folder "P".
  manager->AddPartition(*a, tree.Child("P"));
  std::filesystem::create_symlink(ToUtf8String(a->GetPath()), ToUtf8String(tree.Child("link-to-A")));
  std::ofstream(ToUtf8String(tree.Child("a-file"))) << "not a folder";
  const WString aFolder = a->GetPath();
  const WString outside = tree.Child("");

  struct Row {
    const char* what;
    std::function<void()> call;
    int32_t code;
  };
  const Row rows[] = {
      // Two collections on one folder: deleting one would delete the other.
      {"add on A's folder", [&] { manager->AddCollection(u"C", aFolder); }, kErrorFolderInUse},
      {"add on A's folder without its '/'",
       [&] { manager->AddCollection(u"C", aFolder.substr(0, aFolder.size() - 1)); }, kErrorFolderInUse},
      {"add on A's folder through \".\"", [&] { manager->AddCollection(u"C", aFolder + u"."); }, kErrorFolderInUse},
      {"add on A's folder through a link", [&] { manager->AddCollection(u"C", tree.Child("link-to-A")); },
       kErrorFolderInUse},
      {"add on A's partition", [&] { manager->AddCollection(u"C", tree.Child("P")); }, kErrorFolderInUse},
      {"create in the folder of A's partition", [&] { manager->CreateCollection(u"P", outside); }, kErrorFolderInUse},
      // Two partitions on one folder write the same segment files.
      {"partition on B's folder", [&] { manager->AddPartition(*a, b->GetPath()); }, kErrorFolderInUse},
      {"partition on A's own folder", [&] { manager->AddPartition(*a, aFolder); }, kErrorFolderInUse},
      {"partition on A's partition", [&] { manager->AddPartition(*a, tree.Child("P/")); }, kErrorFolderInUse},
      {"B's partition on A's partition", [&] { manager->AddPartition(*b, tree.Child("P")); }, kErrorFolderInUse},
      // A partition that cannot open would be listed dead, taking nothing.
      {"partition in a folder that cannot be made", [&] { manager->AddPartition(*a, tree.Child("no/such")); },
       kErrorCreateFolder},
      {"partition on a file", [&] { manager->AddPartition(*a, tree.Child("a-file")); }, kErrorNotAFolder},
      // A relative folder would be found from the server's working directory.
      {"create in a relative folder", [&] { manager->CreateCollection(u"C", u"relative"); }, kErrorRelativePath},
      {"add a relative folder", [&] { manager->AddCollection(u"C", u"../escape"); }, kErrorRelativePath},
      // Paths with NUL or control characters: the system cuts them.
      {"create in a folder with NUL", [&] { manager->CreateCollection(u"C", tree.Child("x") + u'\0' + u"y"); },
       kErrorControlCharacterInText},
      {"add a folder with a line feed", [&] { manager->AddCollection(u"C", tree.Child("x\ny")); },
       kErrorControlCharacterInText},
      {"partition with NUL", [&] { manager->AddPartition(*a, tree.Child("q") + u'\0'); },
       kErrorControlCharacterInText},
      // Names that do not stay one plain file name or list back as given.
      {"name with an unpaired high surrogate", [&] { manager->CreateCollection(u"x\xD800", u""); },
       kErrorBadCollectionName},
      {"name with an unpaired low surrogate", [&] { manager->CreateCollection(u"\xDC80x", u""); },
       kErrorBadCollectionName},
      {"surrogates in the wrong order", [&] { manager->AddCollection(u"\xDC00\xD800", outside); },
       kErrorBadCollectionName},
      {"rename to an unpaired surrogate", [&] { manager->RenameCollection(u"B", u"\xD83D"); },
       kErrorBadCollectionName},
      // A read-only collection takes no change: a merge changes both.
      {"merge into a read-only collection", [&] { manager->MergeCollections(u"Frozen", u"B", false); },
       kErrorCollectionReadOnly},
      {"merge a read-only collection", [&] { manager->MergeCollections(u"A", u"Frozen", false); },
       kErrorCollectionReadOnly},
      {"delete a read-only collection", [&] { manager->DeleteCollection(u"frozen"); }, kErrorCollectionReadOnly},
      {"purge a read-only collection", [&] { manager->PurgeCollection(u"Frozen"); }, kErrorCollectionReadOnly},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ErrorCodeOf(row.call), row.code);
    EXPECT_EQ(Listed(), (std::vector<WString>{u"A", u"B", u"Frozen"}));
  }
  EXPECT_EQ(a->GetNumberOfDocuments(kLanguageAll), 5);
  EXPECT_EQ(a->GetNumberOfPartitions(), 2);
  EXPECT_EQ(b->GetNumberOfDocuments(kLanguageAll), 2);
  EXPECT_EQ(frozen->GetNumberOfDocuments(kLanguageAll), 1);
  EXPECT_FALSE(Exists(tree.Child("x")));
  EXPECT_FALSE(Exists(tree.Child("q")));
  EXPECT_EQ(tree.Listed().entries.size(), 3u);

  // Deleting B leaves A whole: its search still finds its documents.
  manager->DeleteCollection(u"B");
  EXPECT_TRUE(Exists(aFolder));
  QueryRequest request;
  request.query = u"document";
  SearchResultSet results;
  ASSERT_TRUE(a->Search(request, 1, 10, results));
  EXPECT_EQ(results.numberOfResults, 5);
  a = b = frozen = nullptr;
}

// rA renamed rB keeps its folder "rA" and answers "rB"; a new "rA" gets a
// folder of its own, and deleting it leaves rB's documents, also after a
// restart.
TEST_F(CollectionManagerBadArgumentsTest, ARenamedCollectionAnswersItsNameAndKeepsItsFolderToItself) {
  Ref<Collection> renamed = Filled(u"rA", 3);
  const WString folder = renamed->GetPath();
  renamed->SetLogLevel(1);
  renamed->PurgeCollection();
  for (int i = 0; i < 3; ++i) AddTo(*renamed, NewDocument(Text(i), Url(i)));
  renamed->Flush(false);
  ASSERT_TRUE(Exists(folder + u"rA.log"));
  ASSERT_TRUE(manager->RenameCollection(u"rA", u"rB"));
  EXPECT_EQ(renamed->GetName(), u"rB");
  EXPECT_EQ(renamed->GetPath(), folder);
  // Its log goes on in a file of its new name, with the lines so far.
  EXPECT_FALSE(Exists(folder + u"rA.log"));
  EXPECT_NE(ReadWholeFile(ToUtf8String(folder) + "rB.log").find("Collection Purged"), std::string::npos);
  renamed->DisableCollection();
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { renamed->Flush(false); }, &message), kErrorCollectionDisabled);
  EXPECT_EQ(message, ServerRuntimeError(kErrorCollectionDisabled, u"rB").message);
  renamed->EnableCollection();

  Ref<Collection> reused = manager->CreateCollection(u"rA", u"");
  EXPECT_NE(reused->GetPath(), folder);
  EXPECT_EQ(reused->GetPath(), tree.Bin() + u"rA-2/");
  EXPECT_EQ(reused->GetNumberOfDocuments(kLanguageAll), 0);
  EXPECT_EQ(ErrorCodeOf([&] { manager->AddCollection(u"rC", folder); }), kErrorFolderInUse);
  reused = nullptr;
  manager->DeleteCollection(u"rA");
  EXPECT_EQ(renamed->GetNumberOfDocuments(kLanguageAll), 3);
  QueryRequest request;
  request.query = u"document";
  SearchResultSet results;
  ASSERT_TRUE(renamed->Search(request, 1, 10, results));
  EXPECT_EQ(results.numberOfResults, 3);

  renamed = nullptr;
  manager.reset();
  manager.emplace();
  Ref<Collection> again = manager->GetCollection(u"rB");
  EXPECT_EQ(again->GetName(), u"rB");
  EXPECT_EQ(again->GetPath(), folder);
  EXPECT_EQ(again->GetNumberOfDocuments(kLanguageAll), 3);
  EXPECT_EQ(Listed(), std::vector<WString>{u"rB"});
}

// A partition asked for in a folder that does not exist yet gets it, and
// takes documents: it was listed as one that could not be opened.
TEST_F(CollectionManagerBadArgumentsTest, APartitionInAMissingFolderIsMadeAndTakesDocuments) {
  Ref<Collection> a = Filled(u"A", 0);
  manager->AddPartition(*a, tree.Child("new-partition"));
  EXPECT_TRUE(Exists(tree.Child("new-partition")));
  for (int i = 0; i < 40; ++i) AddTo(*a, NewDocument(Text(i), Url(i)));
  a->Flush(false);
  std::vector<PartitionInformation> partitions;
  a->GetListOfPartitions(partitions);
  ASSERT_EQ(partitions.size(), 2u);
  for (const PartitionInformation& partition : partitions) {
    EXPECT_EQ(partition.status, 0) << ToUtf8String(partition.location);
    EXPECT_GT(partition.numberOfDocuments, 0) << ToUtf8String(partition.location);
  }
}

}  // namespace
}  // namespace Toveld::Testing
