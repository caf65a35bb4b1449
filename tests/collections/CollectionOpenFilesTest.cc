// The files a collection keeps open: closing it closes them, and a process
// searches more collections than it may hold files open at once, each
// opening its files again when it is searched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Utf8.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/OpenDescriptors.h"

namespace Toveld::Testing {
namespace {

class CollectionOpenFilesTest : public CollectionFixture {
 protected:
  // A collection of three documents holding "shared" and its own word, in
  // two segments on disk.
  Ref<CollectionImpl> Filled(const WString& name) {
    Ref<CollectionImpl> collection = Open(name);
    for (int i = 0; i < 3; ++i) {
      const WString number = UTF8ToWide(std::to_string(i));
      EXPECT_EQ(Add(*collection, MakeDocument(u"shared " + name + u" words " + number, u"doc:" + name + number)), 0);
      if (i != 1) collection->Flush(false);
    }
    return collection;
  }

  static int32_t Found(CollectionImpl& collection, const WString& query) {
    QueryRequest request;
    request.query = query;
    SearchResultSet results;
    if (!collection.Search(request, 1, 10, results)) return 0;
    return static_cast<int32_t>(results.results.size());
  }

  std::string FolderText(const WString& name) const { return ToUtf8String(FolderOf(name)); }
};

// closeCollection closes the collection's files: its index files and its
// log. The next search opens what it needs again and finds the same.
TEST_F(CollectionOpenFilesTest, ClosingACollectionClosesItsFilesAndTheNextUseOpensThemAgain) {
  Ref<CollectionImpl> collection = Filled(u"Closed");
  collection->SetLogLevel(1);
  collection->Flush(false);
  ASSERT_EQ(Found(*collection, u"shared"), 3);
  ASSERT_GT(OpenDescriptorsUnder(FolderText(u"Closed")), 0);

  EXPECT_EQ(collection->CloseCollection(), COLLECTION_IN_USE);
  EXPECT_EQ(OpenDescriptorsUnder(FolderText(u"Closed")), 0);
  EXPECT_EQ(collection->GetStatus(), COLLECTION_CLOSED);

  EXPECT_EQ(Found(*collection, u"shared"), 3);
  EXPECT_EQ(Found(*collection, u"closed"), 3);
  EXPECT_GT(OpenDescriptorsUnder(FolderText(u"Closed")), 0);
  collection->CloseCollection();
}

// Each collection searched keeps some files open; a server with more
// collections than its limit of descriptors allows finds the documents of
// every one, searched once and again, and stays within its limit.
TEST_F(CollectionOpenFilesTest, MoreCollectionsThanTheLimitAllowsAreEachSearchedWhole) {
  constexpr int kCollections = 40;
  std::vector<WString> names;
  for (int i = 0; i < kCollections; ++i) {
    names.push_back(UTF8ToWide("C" + std::to_string(i)));
    Filled(names.back())->CloseCollection();
  }
  const int result = WithDescriptorLimit(60, [&] {
    std::vector<Ref<CollectionImpl>> opened;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < kCollections; ++i) {
        if (pass == 0) opened.push_back(Open(names[static_cast<size_t>(i)], i + 1));
        if (Found(*opened[static_cast<size_t>(i)], u"shared") != 3) return 1 + pass;
      }
    }
    for (const Ref<CollectionImpl>& collection : opened) collection->CloseCollection();
    opened.clear();
    return 0;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace Toveld::Testing
