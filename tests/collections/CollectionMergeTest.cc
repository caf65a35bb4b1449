// Merging another collection into a collection: the other collection's
// documents arrive with their stored attributes, sort order and dimension
// counts although the two collections number their attributes, interned
// values and dimensions differently; and the merges refused.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "search/records/SearchRecords.h"
#include "tests/support/CollectionFixture.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

using Attributes = std::vector<std::pair<WString, WString>>;

class CollectionMergeTest : public CollectionFixture {
 protected:
  // "Other": author (sortable string), pages (sortable integer), colour (a
  // dimension of several values) and note (stored only). "Test" first
  // defines a dimension of its own and author, and interns other authors,
  // so every number of "Other" means something else in "Test". Both hold a
  // document of the URL http://shared/.
  void FillBoth() {
    Ref<CollectionImpl> other = Open(u"Other");
    other->AddAttribute2(u"author", u"", true, true, false, kAttributeString, false);
    other->AddAttribute2(u"pages", u"", true, true, false, kAttributeInteger, false);
    other->AddAttribute2(u"colour", u"", true, false, true, kAttributeString, true);
    other->AddAttribute(u"note");
    AddAll(*other, {{u"http://s/1", {{u"author", u"Zoe"}, {u"pages", u"30"}, {u"colour", u"red, green"},
                                     {u"note", u"first"}}},
                    {u"http://s/2", {{u"author", u"Amy"}, {u"pages", u"10"}, {u"colour", u"blue"}}},
                    {u"http://shared/", {{u"author", u"Max"}, {u"pages", u"20"}, {u"colour", u"red"},
                                         {u"note", u"newer"}}}});
    otherHits = StoredAttributes(SearchAll(*other, u"author"));
    ASSERT_EQ(otherHits.size(), 3u);

    Ref<CollectionImpl> test = Open(u"Test");
    test->AddAttribute2(u"shape", u"", true, false, false, kAttributeString, true);
    test->AddAttribute2(u"author", u"", true, true, false, kAttributeString, false);
    AddAll(*test, {{u"http://t/1", {{u"author", u"Bob"}, {u"shape", u"round"}}},
                   {u"http://shared/", {{u"author", u"Kim"}, {u"shape", u"square"}}},
                   {u"http://t/3", {{u"author", u"Eve"}, {u"shape", u"round"}}}});
  }

  void AddAll(CollectionImpl& collection, const std::vector<std::pair<WString, Attributes>>& documents) {
    for (const auto& [url, attributes] : documents)
      ASSERT_EQ(Add(collection, MakeDocument(u"Fresh fruit from " + url, url, attributes)), IndexManager::kAddAccepted);
    collection.Flush(false);
  }

  // Every document that holds "fruit", ascending by `attribute`, with the
  // dimension counts.
  static SearchResultSet SearchAll(CollectionImpl& collection, const WString& attribute) {
    QueryRequest request;
    request.query = u"fruit";
    request.sortCriteria = kSortByAttribute;
    request.sortAttribute = attribute;
    request.sortDirection = kSortAscending;
    request.wantsTopics = true;
    SearchResultSet results;
    collection.Search(request, 1, 20, results);
    return results;
  }

  static WString ValueOf(const ResultHit& hit, WStringView name) {
    for (const Ref<DocAttribute>& attribute : hit.attributes) {
      if (attribute->name == name) return attribute->value;
    }
    return u"";
  }

  // URL -> "name=value" of every stored attribute, sorted.
  static std::map<WString, std::vector<std::string>> StoredAttributes(const SearchResultSet& results) {
    std::map<WString, std::vector<std::string>> hits;
    for (const ResultHit& hit : results.results) {
      std::vector<std::string>& pairs = hits[ValueOf(hit, u"__url")];
      for (const Ref<DocAttribute>& attribute : hit.attributes)
        pairs.push_back(ToUtf8String(attribute->name) + "=" + ToUtf8String(attribute->value));
      std::sort(pairs.begin(), pairs.end());
    }
    return hits;
  }

  // The hits' URLs in result order, leaving out those without `attribute`.
  static std::vector<WString> Order(const SearchResultSet& results, WStringView attribute) {
    std::vector<WString> urls;
    for (const ResultHit& hit : results.results) {
      if (!ValueOf(hit, attribute).empty()) urls.push_back(ValueOf(hit, u"__url"));
    }
    return urls;
  }

  // "dimension: value:count ..." per dimension, values by text.
  static std::string Counts(const SearchResultSet& results) {
    std::string text;
    for (size_t d = 0; d < results.topicsResults.size(); ++d) {
      std::vector<std::string> values;
      for (const TopicInformation& topic : results.topicsResults[d])
        values.push_back(ToUtf8String(topic.name) + ":" + std::to_string(topic.documentCount));
      std::sort(values.begin(), values.end());
      text += (d == 0 ? "" : " | ") + ToUtf8String(results.topicNames[d]) + ":";
      for (const std::string& value : values) text += " " + value;
    }
    return text;
  }

  // The checks on "Test" after the merge, also after it is opened again.
  void ExpectMerged(CollectionImpl& test) {
    EXPECT_EQ(test.GetNumberOfDocuments(99), 5);
    const SearchResultSet byAuthor = SearchAll(test, u"author");
    const std::map<WString, std::vector<std::string>> hits = StoredAttributes(byAuthor);
    for (const auto& [url, pairs] : otherHits) {
      const auto found = hits.find(url);
      ASSERT_NE(found, hits.end()) << ToUtf8String(url);
      EXPECT_EQ(found->second, pairs) << ToUtf8String(url);
    }
    // The sort order of both collections' documents together.
    struct SortCase {
      WStringView attribute;
      std::vector<WString> order;
    };
    const SortCase cases[] = {
        {u"author", {u"http://s/2", u"http://t/1", u"http://t/3", u"http://shared/", u"http://s/1"}},
        {u"pages", {u"http://s/2", u"http://shared/", u"http://s/1"}},
    };
    for (const SortCase& c : cases) {
      EXPECT_EQ(Order(SearchAll(test, WString(c.attribute)), c.attribute), c.order) << ToUtf8String(c.attribute);
    }
    // The copy from "Other" replaced the square document of the same URL.
    EXPECT_EQ(Counts(byAuthor), "shape: round:2 | colour: blue:1 green:1 red:2");
  }

  std::map<WString, std::vector<std::string>> otherHits;
};

TEST_F(CollectionMergeTest, TheOtherCollectionsDocumentsKeepAttributesSortOrderAndDimensionCounts) {
  FillBoth();
  Ref<CollectionImpl> test = Open(u"Test");
  test->MergeCollection(FolderOf(u"Other"));
  ExpectMerged(*test);
  EXPECT_EQ(test->GetUsers(), 0);
  for (const auto& entry : std::filesystem::directory_iterator(ToUtf8String(FolderOf(u"Test")))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("delta")) << entry.path();
  }

  // The new values and definitions are in the settings file.
  test = nullptr;
  test = Open(u"Test");
  ExpectMerged(*test);
  EXPECT_EQ(Open(u"Other")->GetNumberOfDocuments(99), 3) << "the other folder keeps its documents";
}

TEST_F(CollectionMergeTest, RefusedMergesChangeNothing) {
  FillBoth();
  Ref<CollectionImpl> other = Open(u"Other");
  other->AddPartition(WidenLatin1(folder.Child("second")));
  other = nullptr;
  Ref<CollectionImpl> test = Open(u"Test");
  struct Case {
    const char* name;
    WString path;
    int error;
  };
  const Case cases[] = {
      {"missing folder", FolderOf(u"Missing"), kErrorNotAFolder},
      {"its own folder", FolderOf(u"Test") + u"/", kErrorMergeWithItself},
      {"two partitions", FolderOf(u"Other"), kErrorMergeSeveralPartitions},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorCodeOf([&] { test->MergeCollection(c.path); }), c.error) << c.name;
    EXPECT_EQ(test->GetNumberOfDocuments(99), 3) << c.name;
    EXPECT_EQ(test->GetUsers(), 0) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(ToUtf8String(FolderOf(u"Missing"))));
}

}  // namespace
}  // namespace Toveld::Testing
