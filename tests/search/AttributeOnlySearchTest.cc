// The attribute-only search through the collection search: queries that
// yield no word, walked in document order or by an attribute, with and
// without a search filter, and how the wanted slice of the merged hits is
// returned.
#include "search/AttributeOnlySearch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "index/UrlLookup.h"
#include "search/CollectionSearch.h"
#include "search/records/SearchFilter.h"
#include "search/records/SearchFilterSource.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/InstalledSearchFilterSource.h"

namespace Toveld::Testing {
namespace {

// Refuses every document whose context number is a multiple of 7.
class SevensFilter final : public ISearchFilter {
 public:
  void Release() override { delete this; }
  void SetQueryContext(int32_t) override {}
  bool AllowDocument(int32_t document) override { return document % 7 != 0; }
};

class SevensFilterSource final : public SearchFilterSource {
 public:
  static constexpr int32_t kId = 7;
  std::shared_ptr<ISearchFilter> GetFilter(int32_t id) override {
    return id == kId ? ShareSearchFilter(new SevensFilter) : nullptr;
  }
};

// The document numbers of the hits, read back from their numbered URLs.
std::vector<int32_t> Numbers(const SearchResultSet& results) {
  std::vector<int32_t> numbers;
  for (const ResultHit& hit : results.results) {
    const WString url = AttributeOf(hit, u"__url");
    numbers.push_back(ParseInt32(WStringView(url).substr(NumberedUrl(0).size() - 1)));
  }
  return numbers;
}

// One partition of `documents` documents; document i has the URL
// NumberedUrl(i) and the context i, so its number is i.
class WalkTest : public testing::Test {
 protected:
  void Fill(int32_t documents) {
    for (int32_t i = 0; i < documents; ++i) {
      host_.AddDocument(u"Plain text.", NumberedUrl(i), {{u"__context", WidenLatin1(std::to_string(i))}});
    }
    host_.Flush();
  }

  TestSearchHost host_{1};
  CollectionSearch search_{host_};
};

TEST_F(WalkTest, AWalkOfEveryDocumentStopsAtAFullHeapAndCountsTheLiveDocuments) {
  Fill(1200);
  QueryRequest request;
  SearchResultSet results;
  ASSERT_TRUE(search_.Search(request, 1, 10, results));
  EXPECT_EQ(results.numberOfResults, 1200);
  // Documents 0 to 499 were kept; the highest number ranks first.
  EXPECT_EQ(Numbers(results), (std::vector<int32_t>{499, 498, 497, 496, 495, 494, 493, 492, 491, 490}));
  EXPECT_TRUE(host_.log.Has(3, "Starting Boolean Search"));

  // With a search filter every document is walked, and the accepted ones
  // count.
  SevensFilterSource source;
  InstalledSearchFilterSource installed(&source);
  request.filterID = SevensFilterSource::kId;
  SearchResultSet filtered;
  ASSERT_TRUE(search_.Search(request, 1, 10, filtered));
  EXPECT_EQ(filtered.numberOfResults, 1200 - 172);
  EXPECT_EQ(Numbers(filtered), (std::vector<int32_t>{1199, 1198, 1196, 1195, 1194, 1193, 1192, 1191, 1189, 1188}));
}

TEST_F(WalkTest, StartAndCountCutTheMergedHits) {
  Fill(10);
  QueryRequest request;
  SearchResultSet results;
  ASSERT_TRUE(search_.Search(request, 3, 2, results));
  EXPECT_EQ(results.numberOfResults, 10);
  // Positions 2 and 3 of 9, 8, 7, 6, ...
  EXPECT_EQ(Numbers(results), (std::vector<int32_t>{7, 6}));
}

TEST_F(WalkTest, TheUrlIsMappedWithoutKeepingTheStoredOne) {
  Fill(3);
  host_.SetUrlMappings({{u"HTTP://T/1", u"https://mirror/"}});
  QueryRequest request;
  SearchResultSet results;
  ASSERT_TRUE(search_.Search(request, 1, 10, results));
  ASSERT_EQ(results.results.size(), 3u);
  std::vector<WString> urls;
  for (const ResultHit& hit : results.results) {
    urls.push_back(AttributeOf(hit, u"__url"));
    EXPECT_EQ(AttributeOf(hit, u"__raw_url"), u"");
    ASSERT_EQ(hit.passage.size(), 1u);
    EXPECT_EQ(hit.passage[0], u"Plain text.");
  }
  EXPECT_EQ(urls, (std::vector<WString>{NumberedUrl(2), u"https://mirror/", NumberedUrl(0)}));
}

TEST(AttributeOrderTest, AscendingValuesWithEqualValuesInPartitionOrder) {
  TestSearchHost host(2);
  host.attributes.Define(u"rank", {.type = kAttributeInteger, .sortable = true});
  // Many equal values, so that an unstable sort would mix the partitions.
  for (int32_t i = 0; i < 60; ++i) {
    const int32_t rank = i % 10 == 0 ? 9 - i / 10 : 20;
    host.AddDocument(u"Plain text " + WidenLatin1(std::to_string(i)) + u".", NumberedUrl(i),
                     {{u"rank", WidenLatin1(std::to_string(rank))}});
  }
  host.Flush();
  CollectionSearch search(host);
  QueryRequest request;
  request.sortCriteria = kSortByAttribute;
  request.sortAttribute = u"rank";
  request.sortDirection = kSortAscending;
  SearchResultSet results;
  ASSERT_TRUE(search.Search(request, 1, 60, results));
  ASSERT_EQ(results.results.size(), 60u);

  Ref<IIndex> index = host.Index();
  auto& parts = dynamic_cast<IPartitionsIndex&>(*index);
  ASSERT_EQ(parts.GetPartitionCount(), 2);
  const int32_t secondBase = parts.GetPartition(0)->GetMaxDocument();
  std::vector<double> scores;
  std::vector<int32_t> partitionsOfTwenty;
  for (const ResultHit& hit : results.results) {
    scores.push_back(hit.score);
    if (hit.score != 20.0) continue;
    const int32_t document = FindDocumentByUrl(index, AttributeOf(hit, u"__url"));
    partitionsOfTwenty.push_back(document < secondBase ? 0 : 1);
  }
  EXPECT_TRUE(std::is_sorted(scores.begin(), scores.end()));
  EXPECT_EQ(scores.front(), 4.0);
  EXPECT_EQ(partitionsOfTwenty.size(), 54u);
  EXPECT_TRUE(std::is_sorted(partitionsOfTwenty.begin(), partitionsOfTwenty.end()));
}

}  // namespace
}  // namespace Toveld::Testing
