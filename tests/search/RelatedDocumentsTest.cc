// Documents like a given one, found by its heaviest stored words, over one
// partition and over several.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/CollectionSearch.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {
namespace {

class RelatedDocumentsTest : public testing::TestWithParam<int32_t> {
 protected:
  // Documents 0 to 3 are about fruit, 4 to 6 about engines.
  void AddDocuments() {
    const char16_t* texts[] = {
        u"Apple orchard harvest. The apple harvest fills the orchard barn.",
        u"An orchard gives apples at harvest.",
        u"Harvest time in the apple orchard.",
        u"The orchard of pears and apple trees.",
        u"Engine piston and motor.",
        u"A motor with a piston engine.",
        u"The piston engine of a motor boat.",
    };
    for (int32_t i = 0; i < 7; ++i) ASSERT_EQ(host.AddDocument(texts[i], NumberedUrl(i)), 0);
    host.Flush();
  }

  static std::set<WString> RawUrls(const SearchResultSet& results) {
    std::set<WString> urls;
    for (const ResultHit& hit : results.results) urls.insert(AttributeOf(hit, u"__raw_url"));
    return urls;
  }

  TestSearchHost host{GetParam()};
  CollectionSearch search{host};
};

TEST_P(RelatedDocumentsTest, FindsTheDocumentItselfAndItsLikesWithMappedUrls) {
  AddDocuments();
  host.SetUrlMappings({{u"http://t/", u"https://mirror/"}});
  SearchResultSet results;
  ASSERT_TRUE(search.GetRelatedDocuments(NumberedUrl(0), results, 10));

  EXPECT_TRUE(RawUrls(results).contains(NumberedUrl(0)));
  for (const WString& url : RawUrls(results)) {
    EXPECT_TRUE(url == NumberedUrl(0) || url == NumberedUrl(1) || url == NumberedUrl(2) || url == NumberedUrl(3))
        << std::string(url.begin(), url.end());
  }
  EXPECT_EQ(results.numberOfResults, static_cast<int32_t>(results.results.size()));
  for (const ResultHit& hit : results.results) {
    EXPECT_TRUE(hit.passage.empty());
    EXPECT_GT(hit.score, 0.0);
    EXPECT_EQ(AttributeOf(hit, u"__url"), u"https://mirror/" + AttributeOf(hit, u"__raw_url").substr(9));
  }
}

TEST_P(RelatedDocumentsTest, ACountOfZeroOrLessReturnsNoHitButTheNumberOfResults) {
  AddDocuments();
  SearchResultSet all;
  ASSERT_TRUE(search.GetRelatedDocuments(NumberedUrl(0), all, 10));
  ASSERT_GT(all.numberOfResults, 0);
  for (int32_t count : {0, -1}) {
    SearchResultSet results;
    ASSERT_TRUE(search.GetRelatedDocuments(NumberedUrl(0), results, count));
    EXPECT_TRUE(results.results.empty());
    EXPECT_EQ(results.numberOfResults, all.numberOfResults);
  }
}

TEST_P(RelatedDocumentsTest, AnUnknownUrlOrAnEmptyCollectionLeavesTheResultsAsTheyWere) {
  SearchResultSet results;
  results.numberOfResults = 42;
  results.results.emplace_back();
  EXPECT_FALSE(search.GetRelatedDocuments(NumberedUrl(0), results, 10));
  AddDocuments();
  EXPECT_FALSE(search.GetRelatedDocuments(u"http://t/none", results, 10));
  EXPECT_EQ(results.numberOfResults, 42);
  EXPECT_EQ(results.results.size(), 1u);
  EXPECT_EQ(host.Uses(), 0);
}

INSTANTIATE_TEST_SUITE_P(, RelatedDocumentsTest, testing::Values(1, 3));

// Each partition keeps at most 500 hits, however many are asked for.
TEST(RelatedDocumentsLimitTest, ACountAbove500ReturnsAtMost500Hits) {
  TestSearchHost host{2};
  for (int32_t i = 0; i < 520; ++i) ASSERT_EQ(host.AddDocument(u"Shared words here.", NumberedUrl(i)), 0);
  host.Flush();
  CollectionSearch search(host);
  SearchResultSet results;
  ASSERT_TRUE(search.GetRelatedDocuments(NumberedUrl(0), results, 600));
  EXPECT_EQ(results.results.size(), 500u);
}

}  // namespace
}  // namespace Toveld::Testing
