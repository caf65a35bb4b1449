// Documents like a given one, found by its heaviest stored words, over one
// partition and over several.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "search/CollectionSearch.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/TestSearchHost.h"

namespace Toveld::Testing {
namespace {

class RelatedDocumentsTest : public testing::TestWithParam<int32_t> {
 protected:
  // Documents 0 to 3 are about fruit, 4 to 8 about engines. A document's
  // words are weighed by the statistics of its own segment, and the index
  // manager gives each new document to the partition holding the fewest, so
  // the documents go in three flushed rounds of three and the partitions are
  // then optimized into one segment each: with three partitions, each holds
  // one document of every round, so document 0 shares its segment with
  // exactly one other fruit document and one engine document, whichever
  // partition each document went to.
  void AddDocuments() {
    const char16_t* texts[] = {
        u"Apple orchard harvest. The apple harvest fills the orchard barn.",
        u"An orchard gives apples at harvest.",
        u"Harvest time in the apple orchard.",
        u"The orchard of pears and apple trees.",
        u"Engine piston and motor.",
        u"A motor with a piston engine.",
        u"The piston engine of a motor boat.",
        u"Diesel engine and gearbox.",
        u"The motor of a tractor.",
    };
    for (const auto& round : {std::array{0, 4, 5}, std::array{1, 2, 3}, std::array{6, 7, 8}}) {
      for (int32_t i : round) ASSERT_EQ(host.AddDocument(texts[i], NumberedUrl(i)), 0);
      host.Flush();
    }
    host.GetIndexManager().Optimize(false);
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

  // Every fruit document shares its words, whichever partition holds it;
  // no engine document does.
  EXPECT_EQ(RawUrls(results), (std::set<WString>{NumberedUrl(0), NumberedUrl(1), NumberedUrl(2), NumberedUrl(3)}));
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
