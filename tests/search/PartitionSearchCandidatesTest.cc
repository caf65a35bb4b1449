// Which candidates a ranked partition search visits and counts: the search
// filter against the dimension counts, the pruning rule, the estimated
// count of word and boolean queries, and a filter query that cannot be
// used.
#include "search/PartitionSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "search/records/SearchFilter.h"
#include "search/records/SearchFilterSource.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/InstalledSearchFilterSource.h"

namespace Toveld::Testing {
namespace {

// Refuses the documents of one context number.
class RefusingFilter final : public ISearchFilter {
 public:
  explicit RefusingFilter(int32_t refused) : refused_(refused) {}
  void Release() override { delete this; }
  void SetQueryContext(int32_t) override {}
  bool AllowDocument(int32_t document) override { return document != refused_; }

 private:
  int32_t refused_;
};

class RefusingFilterSource final : public SearchFilterSource {
 public:
  std::shared_ptr<ISearchFilter> GetFilter(int32_t id) override {
    return id == kId ? ShareSearchFilter(new RefusingFilter(kRefusedContext)) : nullptr;
  }
  static constexpr int32_t kId = 4;
  static constexpr int32_t kRefusedContext = 2;
};

class DimensionCountsFilterTest : public testing::TestWithParam<int32_t> {};

TEST_P(DimensionCountsFilterTest, DocumentsTheFilterRefusesAreNeitherCountedNorScored) {
  TestSearchHost host(GetParam());
  host.attributes.Define(u"colour", {.dimension = true});
  // Context 2 is refused: one red and one blue apple document go.
  const struct {
    const char16_t* text;
    const char16_t* colour;
    const char16_t* context;
  } documents[] = {
      {u"Apple pie.", u"red", u"1"},    {u"Apple tart.", u"red", u"2"},   {u"Apple cake.", u"blue", u"2"},
      {u"Apple jam.", u"blue", u"3"},   {u"Apple juice.", u"red", u"3"},  {u"Banana bread.", u"red", u"1"},
  };
  int32_t i = 0;
  for (const auto& d : documents) host.AddDocument(d.text, NumberedUrl(i++), {{u"colour", d.colour}, {u"__context", d.context}});
  host.Flush();

  RefusingFilterSource source;
  InstalledSearchFilterSource installed(&source);
  PartitionSearchRun run(host);
  run.request.query = u"apple";
  run.request.queryType = kQueryTypeAnyWord;
  run.request.filterID = RefusingFilterSource::kId;
  run.Prepare();
  run.context.searchFilter = GetSearchFilter(run.request.filterID);
  ASSERT_TRUE(run.context.searchFilter);
  run.context.countDimensionsDuringSearch = true;
  const int32_t dimensions = host.attributes.GetDimensionCount();
  const int32_t values = host.attributes.GetNumberedValueCount();
  std::vector<uint16_t> table(static_cast<size_t>(dimensions * values), 0);
  run.results.topicsResults.resize(static_cast<size_t>(dimensions));
  for (int32_t k = 0; k < run.partitions; ++k) {
    run.records[k].dimensionTable = table;
    run.records[k].valuesPerDimension = values;
  }
  ASSERT_TRUE(run.RunPrepared());

  std::vector<std::string> counted;
  for (const TopicInformation& topic : run.results.topicsResults[0])
    counted.push_back(ToUtf8String(topic.name) + ":" + std::to_string(topic.documentCount));
  std::sort(counted.begin(), counted.end());
  EXPECT_EQ(counted, (std::vector<std::string>{"blue:1", "red:2"}));
  EXPECT_EQ(run.results.numberOfResults, 3);
  std::vector<WString> urls;
  for (const ResultHit& hit : run.results.results) urls.push_back(AttributeOf(hit, u"__url"));
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<WString>{NumberedUrl(0), NumberedUrl(3), NumberedUrl(4)}));
}

INSTANTIATE_TEST_SUITE_P(Partitions, DimensionCountsFilterTest, testing::Values(1, 2));

// One partition, a heap of one. The scores of documents 0..2 rise and fall
// so that both directions replace the heap's top with a high score early
// (descending at document 2, ascending at document 1); a pruning search
// would then drop "banana", which alone holds the eight documents after
// them. "rank" orders the first three the same way.
class PruningTest : public testing::Test {
 protected:
  static constexpr int32_t kMatching = 11;

  void SetUp() override {
    host.attributes.Define(u"rank", {.type = kAttributeInteger, .sortable = true});
    host.AddDocument(u"Apple apple apple banana.", NumberedUrl(0), {{u"rank", u"3"}});
    host.AddDocument(u"Apple apple banana.", NumberedUrl(1), {{u"rank", u"2"}});
    host.AddDocument(u"Apple apple apple apple banana.", NumberedUrl(2), {{u"rank", u"4"}});
    for (int32_t i = 3; i < 11; ++i) host.AddDocument(u"Banana words.", NumberedUrl(i), {{u"rank", u"1"}});
    for (int32_t i = 11; i < 15; ++i) host.AddDocument(u"Cherry words.", NumberedUrl(i), {{u"rank", u"1"}});
    host.Flush();
  }

  TestSearchHost host{1};
};

TEST_F(PruningTest, OnlyRelevanceOrHitCountDescendingPrunes) {
  enum Order { kScore, kHits, kAttribute };
  const struct {
    const char* name;
    Order order;
    int32_t direction;
    bool countDimensions;
    bool allowEstimated;
    bool prunes;
  } cases[] = {
      {"score descending", kScore, kSortDescending, false, true, true},
      {"hits descending", kHits, kSortDescending, false, true, true},
      {"score ascending", kScore, kSortAscending, false, true, false},
      {"hits ascending", kHits, kSortAscending, false, true, false},
      {"attribute descending", kAttribute, kSortDescending, false, true, false},
      {"attribute ascending", kAttribute, kSortAscending, false, true, false},
      {"dimension counts on", kScore, kSortDescending, true, true, false},
      {"estimated counts off", kScore, kSortDescending, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.options.allowEstimatedResultCount = c.allowEstimated;
    PartitionSearchRun run(host);
    run.request.query = u"apple banana";
    run.request.queryType = kQueryTypeAnyWord;
    run.request.sortDirection = c.direction;
    if (c.order == kHits) run.request.sortCriteria = kSortByHits;
    if (c.order == kAttribute) {
      run.request.sortCriteria = kSortByAttribute;
      run.request.sortAttribute = u"rank";
    }
    run.Prepare();
    run.context.countDimensionsDuringSearch = c.countDimensions;
    run.records[0].heapSize = 1;
    if (c.order == kAttribute) run.records[0].sortKey = host.attributes.SortKeyOf(u"rank");
    ASSERT_TRUE(run.RunPrepared());
    ASSERT_EQ(run.results.results.size(), 1u);
    if (c.prunes) {
      // The count is extrapolated from where "banana" was dropped.
      EXPECT_NE(run.results.numberOfResults, kMatching);
    } else {
      // Every matching document was visited and counted.
      EXPECT_EQ(run.results.numberOfResults, kMatching);
    }
    if (c.direction == kSortAscending) {
      // The best in this order is a "banana"-only document, which pruning
      // would never have reached.
      EXPECT_EQ(AttributeOf(run.results.results[0], u"__url"), NumberedUrl(3));
    }
  }
}

// 2,000 documents all hold "merge" (weight 0.01); documents 10 to 609 also
// hold "sample". Once the heap of 500 keeps only "sample" documents,
// "merge" is demoted at the second pair of a document already counted, and
// the count was extrapolated over one document number too few: 2,003 of
// 2,000. The estimate now never exceeds the live documents nor falls
// below what one word holds, and an OR counts no fewer than its operands.
class EstimatedCountTest : public testing::TestWithParam<int32_t> {
 protected:
  static constexpr int32_t kDocuments = 2000;
  static constexpr int32_t kSampled = 600;

  void SetUp() override {
    for (int32_t i = 0; i < kDocuments; ++i) {
      const bool sampled = i >= 10 && i < 10 + kSampled;
      ASSERT_EQ(host.AddDocument(sampled ? u"Sample merge merge." : u"Merge merge merge.", NumberedUrl(i)), 0);
    }
    host.Flush();
  }
  int32_t Count(const WString& query, int32_t count = 10) {
    CollectionSearch search(host);
    QueryRequest request;
    request.query = query;
    request.queryType = kQueryTypeAnyWord;
    SearchResultSet results;
    EXPECT_TRUE(search.Search(request, 1, count, results));
    EXPECT_LE(static_cast<int32_t>(results.results.size()), results.numberOfResults);
    return results.numberOfResults;
  }

  TestSearchHost host{GetParam()};
};

TEST_P(EstimatedCountTest, AnEstimateStaysWithinTheLiveDocumentsAndTheWordsTheyHold) {
  for (const int32_t wanted : {10, 100, 1500}) {
    SCOPED_TRACE(wanted);
    EXPECT_EQ(Count(u"sample merge", wanted), kDocuments);
    EXPECT_EQ(Count(u"merge sample", wanted), kDocuments);
    EXPECT_EQ(Count(u"sample", wanted), kSampled);
  }
  host.options.allowEstimatedResultCount = false;
  EXPECT_EQ(Count(u"sample merge"), kDocuments);
}

INSTANTIATE_TEST_SUITE_P(Partitions, EstimatedCountTest, testing::Values(1, 3));

// Every document holds "common"; documents 0 to 39 also hold "rare", each
// more often than the one before, so that a heap of 5 hits soon keeps only
// "rare" documents that score above all that "frequent" can add; 40 to 239
// hold "filler" and 240 to 399 "frequent". A boolean search keeping 5 hits
// a partition demotes "common" at once and "frequent" at its first
// document, and extrapolates from there: "frequent or rare" from the
// documents before "frequent" began (66, fewer than the 160 of "frequent"
// alone), "rare and common" from the first few, which all match (400, ten
// times the 40 of "rare" alone).
class BooleanEstimateTest : public testing::TestWithParam<int32_t> {
 protected:
  static constexpr int32_t kDocuments = 400;
  static constexpr int32_t kKept = 5;

  void SetUp() override {
    for (int32_t i = 0; i < kDocuments; ++i) {
      WString text = u"Common";
      if (i < 40) {
        for (int32_t n = 0; n < 3 + i; ++n) text += u" rare";
      } else {
        text += i < 240 ? u" filler" : u" frequent";
      }
      ASSERT_EQ(host.AddDocument(text + u".", NumberedUrl(i)), 0);
    }
    host.Flush();
  }
  // The count of a boolean search keeping kKept hits in each partition;
  // never fewer than the hits it returns.
  int32_t Count(const char16_t* query) {
    PartitionSearchRun run(host);
    run.request.query = query;
    run.request.queryType = kQueryTypeBooleanOr;
    run.Prepare();
    for (int32_t k = 0; k < run.partitions; ++k) run.records[k].heapSize = kKept;
    EXPECT_TRUE(run.RunPrepared());
    EXPECT_LE(static_cast<int32_t>(run.results.results.size()), run.results.numberOfResults);
    return run.results.numberOfResults;
  }

  TestSearchHost host{GetParam()};
};

TEST_P(BooleanEstimateTest, AnOrCountsNoFewerAndAnAndNoMoreThanEachOfItsWords) {
  enum Relation { kOr, kAnd };
  const struct {
    const char16_t* query;
    Relation relation;
    std::vector<const char16_t*> operands;
    int32_t matching;
  } cases[] = {
      {u"frequent or rare", kOr, {u"frequent", u"rare"}, 200},
      {u"rare or frequent", kOr, {u"frequent", u"rare"}, 200},
      {u"frequent or rare or filler", kOr, {u"frequent", u"rare", u"filler"}, 400},
      {u"rare common", kOr, {u"rare", u"common"}, 400},
      {u"rare and common", kAnd, {u"rare", u"common"}, 40},
      {u"common and rare", kAnd, {u"rare", u"common"}, 40},
      {u"(rare or filler) and common", kAnd, {u"common"}, 240},
      {u"common not frequent", kAnd, {u"common"}, 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8String(c.query));
    host.options.allowEstimatedResultCount = false;
    EXPECT_EQ(Count(c.query), c.matching);
    host.options.allowEstimatedResultCount = true;
    const int32_t estimate = Count(c.query);
    EXPECT_LE(estimate, kDocuments);
    for (const char16_t* operand : c.operands) {
      SCOPED_TRACE(ToUtf8String(operand));
      if (c.relation == kOr) {
        EXPECT_GE(estimate, Count(operand));
      } else {
        EXPECT_LE(estimate, Count(operand));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Partitions, BooleanEstimateTest, testing::Values(1, 4));

// No filter text reaches the partition's stream compiler and fails there:
// the compiler raises nothing of its own for any tree the parser gives. A
// filter the parser refuses is the failing case: the search ends with
// code 9 before any partition runs.
TEST(FilterQueryTest, AFilterThatCannotBeParsedGivesCode9) {
  TestSearchHost host(2);
  host.AddDocument(u"Apple pie.", NumberedUrl(0));
  host.AddDocument(u"Apple cake.", NumberedUrl(1));
  host.Flush();
  for (const char16_t* filter : {u"(apple", u"apple )"}) {
    SCOPED_TRACE(ToUtf8String(filter));
    PartitionSearchRun run(host);
    run.request.query = u"apple";
    run.request.queryType = kQueryTypeAnyWord;
    run.request.filters = filter;
    EXPECT_EQ(ErrorCodeOf([&] { run.Run(); }), kErrorBadFilterQuery);
    EXPECT_TRUE(run.results.results.empty());
    EXPECT_FALSE(host.log.Has(3, "Entering DoSearch"));
  }
}

}  // namespace
}  // namespace Toveld::Testing
