// The collection's search from the request to the results: defaults, the
// echo, empty collections, admission, which search a request runs, the
// mandatory search filter, the feedback pass, and whole searches over one
// and three partitions.
#include "search/SearchDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"
#include "search/records/SearchFilter.h"
#include "search/records/SearchFilterSource.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/InstalledSearchFilterSource.h"

namespace Toveld::Testing {
namespace {

std::vector<WString> Urls(const SearchResultSet& results) {
  std::vector<WString> urls;
  for (const ResultHit& hit : results.results) urls.push_back(AttributeOf(hit, u"__url"));
  return urls;
}

// Refuses context 0; raises on context 99.
class ContextFilter final : public ISearchFilter {
 public:
  void Release() override { delete this; }
  void SetQueryContext(int32_t) override {}
  bool AllowDocument(int32_t document) override {
    if (document == 99) throw ServerRuntimeError::WithText(kErrorInternal, u"filter failed");
    return document != 0;
  }
};

class ContextFilterSource final : public SearchFilterSource {
 public:
  static constexpr int32_t kId = 3;
  std::shared_ptr<ISearchFilter> GetFilter(int32_t id) override {
    return id == kId ? ShareSearchFilter(new ContextFilter) : nullptr;
  }
};

TEST(SearchEchoTest, EmptyOrDeletedCollectionsReturnTheEchoAndNothingElse) {
  const struct {
    int32_t queryType;
    const char16_t* query;
    const char16_t* filters;
    const char16_t* echo;
  } cases[] = {
      {kQueryTypePlainLanguage, u"q", u"f", u"<pl>(q) and <boolean_or>(f)"},
      {kQueryTypePlainLanguage, u"q", u"", u"<pl>(q)"},
      {kQueryTypeBooleanOr, u"q", u"", u"<boolean_or>(q)"},
      {kQueryTypeAnyWord, u"q", u"", u"<any>(q)"},
      {kQueryTypeAllWords, u"q", u"", u"<all>(q)"},
      {kQueryTypePhrase, u"q", u"", u"<phrase>(q)"},
      {kQueryTypeBooleanAnd, u"q", u"", u"<boolean_and>(q)"},
      {9, u"q", u"f", u" and <boolean_or>(f)"},
      {kQueryTypePlainLanguage, u"", u"f", u"<boolean_or>(f)"},
  };
  TestSearchHost empty;
  TestSearchHost deleted;
  deleted.AddDocument(u"Gone soon.", NumberedUrl(0));
  deleted.Flush();
  deleted.GetIndexManager().RemoveDocument(NumberedUrl(0));
  deleted.Flush();
  for (TestSearchHost* host : {&empty, &deleted}) {
    CollectionSearch search(*host);
    for (const auto& c : cases) {
      QueryRequest request;
      request.queryType = c.queryType;
      request.query = c.query;
      request.filters = c.filters;
      SearchResultSet results;
      results.numberOfResults = 5;
      EXPECT_TRUE(search.Search(request, 1, 10, results));
      EXPECT_EQ(results.query, c.echo);
      EXPECT_EQ(results.numberOfResults, 0);
      EXPECT_TRUE(results.results.empty());
    }
    EXPECT_EQ(host->Uses(), 0);
  }
  EXPECT_TRUE(empty.log.Has(3, "The collection is empty"));
  EXPECT_TRUE(deleted.log.Has(3, "All documents have been deleted"));
  EXPECT_TRUE(empty.log.Has(3, "Entering CollectionImpl::Search"));
  EXPECT_TRUE(empty.log.Has(3, "Leaving CollectionImpl::Search"));
}

// Twelve documents: document i holds "apple" i % 4 + 1 times, colour red
// or blue, price i, and context i % 3 (so context 0 is refused by the
// filter); one dimension ("colour") when `dimensions`.
class SmallCollection {
 public:
  explicit SmallCollection(int32_t partitions, bool dimensions = true) : host(partitions), search(host) {
    if (dimensions) {
      host.attributes.Define(u"colour", {.dimension = true});
      host.attributes.InternNumberedValue(1, u"red");
      host.attributes.InternNumberedValue(1, u"blue");
    }
    host.attributes.Define(u"price", {.type = kAttributeInteger, .sortable = true});
    for (int32_t i = 0; i < 12; ++i) {
      WString text = u"Fruit market.\n\n";
      for (int32_t n = 0; n <= i % 4; ++n) text += u"An apple. ";
      text += u"Number " + WidenLatin1(std::to_string(i)) + u" of the stall.";
      std::vector<std::pair<WString, WString>> attributes = {
          {u"price", WidenLatin1(std::to_string(i))}, {u"__context", WidenLatin1(std::to_string(i % 3))}};
      if (dimensions) attributes.emplace_back(u"colour", i % 3 == 0 ? u"red" : u"blue");
      host.AddDocument(text, NumberedUrl(i), attributes);
    }
    host.Flush();
  }

  TestSearchHost host;
  CollectionSearch search;
};

TEST(SearchDefaultsTest, StartZeroAndANegativeCountMeanTheFirstTenHits) {
  SmallCollection collection(2);
  QueryRequest request;
  request.query = u"apple";
  SearchResultSet defaulted;
  SearchResultSet first;
  ASSERT_TRUE(collection.search.Search(request, 0, -5, defaulted));
  ASSERT_TRUE(collection.search.Search(request, 1, 10, first));
  EXPECT_EQ(defaulted.results.size(), 10u);
  EXPECT_EQ(Urls(defaulted), Urls(first));
  EXPECT_EQ(defaulted.numberOfResults, 12);
}

TEST(SearchAdmissionDriverTest, AFailingPassFreesItsSlotAndEveryScope) {
  SmallCollection collection(3);
  collection.host.options.maxSearchThreads = 1;
  collection.host.AddDocument(u"An apple that fails.", NumberedUrl(99), {{u"__context", u"99"}});
  collection.host.Flush();
  ContextFilterSource source;
  InstalledSearchFilterSource installed(&source);
  CapturingLogSink callerLog;
  LogSinkScope callerScope(&callerLog);
  QueryRequest request;
  request.query = u"apple";
  request.filterID = ContextFilterSource::kId;
  SearchResultSet failed;
  EXPECT_EQ(ErrorCodeOf([&] { collection.search.Search(request, 1, 10, failed); }), kErrorInternal);
  EXPECT_EQ(collection.host.Uses(), 0);
  EXPECT_EQ(GetThreadLogSink(), &callerLog);
  EXPECT_TRUE(collection.host.log.Has(3, "Leaving CollectionImpl::Search"));
  // With the one slot taken for good this would wait forever.
  request.filterID = 0;
  SearchResultSet results;
  ASSERT_TRUE(collection.search.Search(request, 1, 10, results));
  EXPECT_EQ(results.numberOfResults, 13);
}

TEST(SearchFilterDriverTest, ANamedFilterIsAppliedOrTheSearchFails) {
  ContextFilterSource source;
  InstalledSearchFilterSource installed(&source);
  SmallCollection collection(2);
  QueryRequest request;
  request.query = u"apple";
  request.filterID = ContextFilterSource::kId;
  SearchResultSet results;
  ASSERT_TRUE(collection.search.Search(request, 1, 10, results));
  EXPECT_EQ(results.numberOfResults, 8);

  request.filterID = 4;
  EXPECT_EQ(ErrorCodeOf([&] { collection.search.Search(request, 1, 10, results); }), kErrorNoSuchSearchFilter);
  TestSearchHost withoutContexts;
  withoutContexts.AddDocument(u"An apple.", NumberedUrl(0));
  withoutContexts.Flush();
  CollectionSearch search(withoutContexts);
  request.filterID = ContextFilterSource::kId;
  EXPECT_EQ(ErrorCodeOf([&] { search.Search(request, 1, 10, results); }), kErrorSearchFilterWithoutContext);
  EXPECT_EQ(withoutContexts.Uses(), 0);

  // A document stored without a context has context 0, also once merged
  // with documents that have one, whichever segment comes first.
  TestSearchHost someContexts;
  someContexts.AddDocument(u"An apple.", NumberedUrl(0));
  someContexts.AddDocument(u"An apple pie.", NumberedUrl(1), {{u"__context", u"7"}});
  someContexts.Flush();
  CollectionSearch mixed(someContexts);
  SearchResultSet filtered;
  ASSERT_TRUE(mixed.Search(request, 1, 10, filtered));
  EXPECT_EQ(Urls(filtered), std::vector<WString>{NumberedUrl(1)});
}

TEST(SearchKindTest, CountsWithoutHitsWithAndWithoutDimensions) {
  SmallCollection withDimensions(2);
  QueryRequest request;
  request.query = u"apple";
  request.wantsTopics = true;
  SearchResultSet counted;
  ASSERT_TRUE(withDimensions.search.Search(request, 1, 0, counted));
  EXPECT_EQ(counted.numberOfResults, 12);
  EXPECT_EQ(counted.topicNames, std::vector<WString>{u"colour"});
  ASSERT_EQ(counted.topicsResults.size(), 1u);
  EXPECT_EQ(counted.topicsResults[0].size(), 2u);
  EXPECT_TRUE(counted.results.empty());
  // No ranked search ran: no echo, no query words.
  EXPECT_EQ(counted.query, u"");
  EXPECT_FALSE(withDimensions.host.log.Has(3, "Setting up Search Parameters"));

  SmallCollection withoutDimensions(2, false);
  SearchResultSet ranked;
  ASSERT_TRUE(withoutDimensions.search.Search(request, 1, 0, ranked));
  EXPECT_EQ(ranked.numberOfResults, 12);
  EXPECT_TRUE(ranked.results.empty());
  EXPECT_TRUE(ranked.topicNames.empty());
  EXPECT_EQ(ranked.query, u"<pl>(apple)");
}

TEST(SearchKindTest, QueriesWithoutWordsRunTheAttributeOnlySearch) {
  SmallCollection collection(2);
  QueryRequest request;
  request.query = u"the of";
  SearchResultSet stopWords;
  ASSERT_TRUE(collection.search.Search(request, 1, 10, stopWords));
  EXPECT_TRUE(collection.host.log.Has(3, "Starting Boolean Search"));
  EXPECT_EQ(stopWords.numberOfResults, 12);
  EXPECT_EQ(stopWords.results.size(), 10u);

  // Dimension counts are wanted, and there is no word, tree or filter: the
  // counts come once, the hits from the attribute-only search.
  request.query.clear();
  request.wantsTopics = true;
  SearchResultSet counted;
  ASSERT_TRUE(collection.search.Search(request, 1, 5, counted));
  EXPECT_EQ(counted.numberOfResults, 12);
  EXPECT_EQ(counted.results.size(), 5u);
  ASSERT_EQ(counted.topicsResults.size(), 1u);
  std::vector<std::string> values;
  for (const TopicInformation& t : counted.topicsResults[0])
    values.push_back(ToUtf8String(t.name) + ":" + std::to_string(t.documentCount));
  EXPECT_EQ(values, (std::vector<std::string>{"blue:8", "red:4"}));
}

TEST(SearchKindTest, AnUnknownSortAttributeSortsByScore) {
  SmallCollection collection(1);
  QueryRequest request;
  request.query = u"apple";
  SearchResultSet ranked;
  ASSERT_TRUE(collection.search.Search(request, 1, 12, ranked));
  request.sortCriteria = kSortByAttribute;
  request.sortAttribute = u"nosuch";
  SearchResultSet unknown;
  ASSERT_TRUE(collection.search.Search(request, 1, 12, unknown));
  EXPECT_EQ(Urls(unknown), Urls(ranked));
  // The known attribute does order by price.
  request.sortAttribute = u"price";
  SearchResultSet byPrice;
  ASSERT_TRUE(collection.search.Search(request, 1, 3, byPrice));
  EXPECT_EQ(Urls(byPrice), (std::vector<WString>{NumberedUrl(11), NumberedUrl(10), NumberedUrl(9)}));
}

// 300 documents; one in ten holds "apple pie" (below 200) or "apple tart",
// two in three of them "from the orchard", which only one other document (5)
// mentions; colour red for every third document, shelf odd or even, price
// the number. The twenty "apple pie" documents outscore all others and tie
// among themselves, so they are exactly the best hits related words are
// drawn from, whichever partition each document lands in; thirteen of them
// hold "orchard".
class WholeSearchTest : public testing::TestWithParam<int32_t> {
 protected:
  WholeSearchTest() : host_(GetParam()), search_(host_) {
    host_.attributes.Define(u"colour", {.dimension = true});
    host_.attributes.Define(u"shelf", {.dimension = true});
    host_.attributes.Define(u"price", {.type = kAttributeInteger, .sortable = true});
    host_.attributes.InternNumberedValue(1, u"red");
    host_.attributes.InternNumberedValue(1, u"blue");
    host_.attributes.InternNumberedValue(2, u"even");
    host_.attributes.InternNumberedValue(2, u"odd");
    const char* fillers[] = {"river", "stone", "cloud", "paper", "glass", "timber", "copper", "meadow", "signal", "harbor"};
    for (int32_t i = 0; i < 300; ++i) {
      std::string text = "Item " + std::to_string(i) + ".\n\n";
      if (i % 10 == 0) {
        text += std::string("A sweet apple ") + (i < 200 ? "pie" : "tart") + (i % 30 != 0 ? " from the orchard. " : ". ");
      } else if (i % 10 == 1) {
        text += "An apple a day. ";
      } else if (i == 5) {
        text += "The orchard is quiet. ";
      }
      text += std::string("The ") + fillers[i % 10] + " and the " + fillers[(i / 10) % 10] + " are here.";
      host_.AddDocument(UTF8ToWide(text), NumberedUrl(i),
                        {{u"colour", i % 3 == 0 ? u"red" : u"blue"},
                         {u"shelf", i % 2 == 0 ? u"even" : u"odd"},
                         {u"price", WidenLatin1(std::to_string(i))}});
    }
    host_.Flush();
  }

  TestSearchHost host_;
  CollectionSearch search_;
};

TEST_P(WholeSearchTest, APlainLanguageQueryRanksWithPassagesAndFedBackWords) {
  QueryRequest request;
  request.query = u"apple pie";
  SearchResultSet results;
  ASSERT_TRUE(search_.Search(request, 1, 10, results));
  EXPECT_EQ(results.relatedWords, std::vector<WString>{u"orchard"});
  // The second pass searched "orchard" too: document 5 counts, and the
  // documents from the orchard rank first.
  EXPECT_EQ(results.numberOfResults, 61);
  EXPECT_TRUE(host_.log.Has(3, "Determining Related Words"));
  ASSERT_EQ(results.results.size(), 10u);
  for (const ResultHit& hit : results.results) {
    EXPECT_NE(AttributeOf(hit, u"price"), u"");
    EXPECT_EQ(AttributeOf(hit, u"__raw_url"), AttributeOf(hit, u"__url"));
    ASSERT_EQ(hit.passage.size(), 1u);
    EXPECT_NE(hit.passage[0].find(u"<span class='qword'>apple</span> <span class='qword'>pie</span>"), WString::npos);
    EXPECT_NE(hit.passage[0].find(u"<span class='rword'>orchard</span>"), WString::npos);
  }
  EXPECT_GT(results.results[0].score, 0.0);

  // Without feedback, one pass: the query's own documents only.
  host_.options.autoRelatedFeedback = false;
  SearchResultSet onePass;
  ASSERT_TRUE(search_.Search(request, 1, 10, onePass));
  EXPECT_EQ(onePass.numberOfResults, 60);
  EXPECT_EQ(onePass.relatedWords, std::vector<WString>{u"orchard"});
}

TEST_P(WholeSearchTest, ABooleanQueryWithAComparisonAndASelection) {
  QueryRequest request;
  request.queryType = kQueryTypeBooleanAnd;
  request.query = u"apple & @price < 100";
  request.wantsTopics = true;
  request.topicFilters = u"colour|a:1";
  SearchResultSet results;
  ASSERT_TRUE(search_.Search(request, 1, 20, results));
  // Red apple documents below 100: 0, 21, 30, 51, 60, 81, 90.
  EXPECT_EQ(results.numberOfResults, 7);
  std::vector<WString> urls = Urls(results);
  std::sort(urls.begin(), urls.end());
  std::vector<WString> expected;
  for (int32_t i : {0, 21, 30, 51, 60, 81, 90}) expected.push_back(NumberedUrl(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(urls, expected);
  ASSERT_EQ(results.topicsSelected.size(), 2u);
  ASSERT_EQ(results.topicsSelected[0].size(), 1u);
  EXPECT_EQ(results.topicsSelected[0][0].name, u"red");
  EXPECT_TRUE(results.topicsResults[0].empty());
  ASSERT_EQ(results.topicsResults[1].size(), 2u);
  EXPECT_EQ(results.topicsResults[1][0].name, u"even");
  EXPECT_EQ(results.topicsResults[1][0].documentCount, 4);
  EXPECT_EQ(results.topicsResults[1][1].name, u"odd");
  EXPECT_EQ(results.topicsResults[1][1].documentCount, 3);
  EXPECT_EQ(results.topicNames, (std::vector<WString>{u"colour", u"shelf"}));
}

// What a search answered, hit by hit.
std::vector<std::string> Answer(const SearchResultSet& results) {
  std::vector<std::string> lines{std::to_string(results.numberOfResults)};
  for (const WString& word : results.relatedWords) lines.push_back(ToUtf8String(word));
  for (const WString& word : results.queryWords) lines.push_back("query word " + ToUtf8String(word));
  for (const std::vector<WString>& cluster : results.clusters) {
    std::string line = "cluster";
    for (const WString& word : cluster) line += " " + ToUtf8String(word);
    lines.push_back(line);
  }
  for (const ResultHit& hit : results.results) {
    std::string line = ToUtf8String(AttributeOf(hit, u"__url")) + " " + std::to_string(hit.score) + " " +
                       std::to_string(hit.hitCount);
    for (const Ref<DocAttribute>& attribute : hit.attributes) {
      line += " " + ToUtf8String(attribute->name) + "=" + ToUtf8String(attribute->value);
    }
    for (const WString& passage : hit.passage) line += " [" + ToUtf8String(passage) + "]";
    lines.push_back(line);
  }
  return lines;
}

// A search's arrays serve the next search of the collection: ranked
// searches with and without feedback, an attribute-only one and one for
// deeper hits (larger arrays) in a row answer as each does alone.
TEST_P(WholeSearchTest, SearchesInARowAnswerAsEachAlone) {
  struct Step {
    const char16_t* query;
    int32_t start;
    int32_t count;
    bool feedback;
  };
  const Step steps[] = {{u"apple pie", 1, 10, true},  {u"the of", 1, 10, true},   {u"item", 200, 10, false},
                        {u"orchard apple", 1, 5, false}, {u"apple pie", 1, 10, true}, {u"the of", 3, 4, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(ToUtf8String(step.query) + " from " + std::to_string(step.start));
    host_.options.autoRelatedFeedback = step.feedback;
    QueryRequest request;
    request.query = step.query;
    SearchResultSet inRow;
    ASSERT_TRUE(search_.Search(request, step.start, step.count, inRow));
    CollectionSearch alone(host_);
    SearchResultSet first;
    ASSERT_TRUE(alone.Search(request, step.start, step.count, first));
    EXPECT_FALSE(inRow.results.empty());
    EXPECT_EQ(Answer(inRow), Answer(first));
  }
}

INSTANTIATE_TEST_SUITE_P(Partitions, WholeSearchTest, testing::Values(1, 3));

// 240 documents in twelve groups of twenty, each group with six words of
// its own: a document's sentences mix its group's words (each document
// holds most of them) with words every group shares. A query of a group's
// words ranks that group first, whose other words then come back as
// related words and change the query; a query of shared words draws none.
class FeedbackPassTest : public testing::TestWithParam<int32_t> {
 protected:
  static constexpr int kGroups = 12;
  static constexpr int kGroupWords = 6;

  FeedbackPassTest() : host_(GetParam()) {
    for (int g = 0; g < kGroups; ++g) {
      for (int w = 0; w < kGroupWords; ++w) groupWords_.push_back(GroupWord(g, w));
    }
    uint32_t state = 12345;
    const auto next = [&state](uint32_t n) {
      state = state * 1103515245u + 12345u;
      return (state >> 16) % n;
    };
    for (int32_t i = 0; i < 240; ++i) {
      const int g = i % kGroups;
      std::string text = "Note " + std::to_string(i) + ".\n\n";
      for (int sentence = 0; sentence < 4; ++sentence) {
        for (int w = 0; w < 5; ++w) {
          text += next(2) == 0 ? kShared[next(std::size(kShared))] : GroupWord(g, static_cast<int>(next(kGroupWords)));
          text += " ";
        }
        text += "here.\n\n";
      }
      host_.AddDocument(UTF8ToWide(text), NumberedUrl(i));
    }
    host_.Flush();
  }

  static std::string GroupWord(int group, int word) {
    static const char* const kStarts[] = {"b", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t"};
    static const char* const kEnds[] = {"ask", "elm", "irt", "orb", "unk", "yft"};
    return std::string(kStarts[group]) + kEnds[word];
  }

  // The search with a second pass whenever the first one fed related words
  // back, searching the fed-back words, as the driver runs it when they
  // changed the query; `fedBack` tells whether it did.
  SearchResultSet SearchInTwoPasses(const QueryRequest& request, bool& fedBack) {
    PartitionSearchRun run(host_);
    host_.options.autoRelatedFeedback = true;
    run.request = request;
    run.Prepare();
    run.context.clusterResults = request.clusterResults;
    CollectionSearch::NormaliseQueryWords(run.prepared.words, run.context.booleanQuery, false);
    run.RunPrepared();
    fedBack = run.context.hasWords;
    if (fedBack) {
      CollectionSearch::NormaliseQueryWords(run.prepared.words, run.context.booleanQuery, false);
      run.context.hasWords = false;
      for (int32_t k = 0; k < run.partitions; ++k) {
        SearchParameters& r = run.records[k];
        r.hitCount = 0;
        r.candidates = 0;
        std::fill(r.passageTable.begin(), r.passageTable.end(), kUnwrittenPassageCell);
      }
      run.RunPrepared();
    }
    return run.results;
  }

  static constexpr const char* kShared[] = {"stone", "river", "table", "window", "garden", "letter"};
  TestSearchHost host_;
  std::vector<std::string> groupWords_;
};

// Many queries of every kind answer exactly as with a second pass whenever
// related words were fed back; the driver leaves that pass out for some of
// them (the related words changed nothing) and runs it for others.
TEST_P(FeedbackPassTest, AnswersAreThoseOfTwoPassesAndUnchangedWordsSkipTheSecond) {
  std::vector<QueryRequest> requests;
  const auto add = [&](const std::string& query, int32_t queryType, bool cluster) {
    QueryRequest request;
    request.query = UTF8ToWide(query);
    request.queryType = queryType;
    request.clusterResults = cluster;
    requests.push_back(request);
  };
  for (const std::string& word : groupWords_) add(word, kQueryTypePlainLanguage, false);
  for (const char* word : kShared) add(word, kQueryTypePlainLanguage, false);
  for (size_t i = 0; i + 1 < groupWords_.size(); i += 3) {
    add(groupWords_[i] + " " + groupWords_[i + 1], kQueryTypePlainLanguage, i % 2 == 0);
    add(groupWords_[i] + " " + kShared[i % std::size(kShared)], kQueryTypePlainLanguage, false);
    add(std::string(kShared[i % std::size(kShared)]) + " " + kShared[(i + 1) % std::size(kShared)] + " " +
            kShared[(i + 2) % std::size(kShared)],
        kQueryTypePlainLanguage, i % 2 == 1);
    add(groupWords_[i] + " | " + groupWords_[(i + 17) % groupWords_.size()], kQueryTypeBooleanOr, false);
    add(std::string(kShared[i % std::size(kShared)]) + " & " + groupWords_[i], kQueryTypeBooleanAnd, false);
  }
  CollectionSearch search(host_);
  int skippedPasses = 0;
  int secondPasses = 0;
  for (const QueryRequest& request : requests) {
    SCOPED_TRACE(ToUtf8String(request.query));
    bool fedBack = false;
    const SearchResultSet twoPasses = SearchInTwoPasses(request, fedBack);
    host_.log.Clear();
    SearchResultSet results;
    ASSERT_TRUE(search.Search(request, 1, 10, results));
    EXPECT_EQ(Answer(results), Answer(twoPasses));
    if (!fedBack) continue;
    if (host_.log.Has(3, "Determining Related Words")) {
      ++secondPasses;
    } else {
      ++skippedPasses;
    }
  }
  EXPECT_GT(skippedPasses, 10);
  EXPECT_GT(secondPasses, 10);
}

INSTANTIATE_TEST_SUITE_P(Partitions, FeedbackPassTest, testing::Values(1, 3));

// Thirty "apple" documents, then ten of "apple pie" from the orchard; with
// two partitions a rebalance keeps the order, so partition 0 holds no "pie".
// The ranking must still see two query words found, as one partition
// holding all forty does.
TEST(PlacementTest, RelatedWordsDoNotDependOnWhichPartitionHoldsAQueryWord) {
  auto fill = [](TestSearchHost& host, bool split) {
    for (int32_t i = 0; i < 30; ++i) host.AddDocument(u"An apple on the table.", NumberedUrl(i));
    for (int32_t i = 30; i < 40; ++i) host.AddDocument(u"A sweet apple pie from the orchard.", NumberedUrl(i));
    host.Flush();
    if (split) {
      const std::string extra = host.folder.Child("extra");
      std::filesystem::create_directories(extra);
      host.GetIndexManager().AddPartition(WidenLatin1(extra));
      host.GetIndexManager().ReBalance();
    }
  };
  TestSearchHost one(1);
  TestSearchHost two(1);
  fill(one, false);
  fill(two, true);
  std::vector<PartitionInformation> partitions;
  two.GetIndexManager().GetPartitionInformation(partitions);
  ASSERT_EQ(partitions.size(), 2u);
  ASSERT_EQ(partitions[0].numberOfDocuments, 21);

  QueryRequest request;
  request.query = u"apple pie";
  std::vector<WString> related[2];
  for (int32_t k = 0; k < 2; ++k) {
    CollectionSearch search(k == 0 ? one : two);
    SearchResultSet results;
    ASSERT_TRUE(search.Search(request, 1, 10, results));
    EXPECT_EQ(results.numberOfResults, 40);
    related[k] = results.relatedWords;
  }
  EXPECT_EQ(related[0], (std::vector<WString>{u"orchard", u"sweet"}));
  EXPECT_EQ(related[1], related[0]);
}

// Searches `query` for hits 1 to `count` over the same 300 documents in one
// partition and in three: "Item i." and then body(i).
std::array<SearchResultSet, 2> SearchOneAndThreePartitions(const std::function<std::string(int32_t)>& body,
                                                           const WString& query, int32_t count) {
  std::array<SearchResultSet, 2> results;
  for (int32_t k = 0; k < 2; ++k) {
    TestSearchHost host(k == 0 ? 1 : 3);
    for (int32_t i = 0; i < 300; ++i) {
      host.AddDocument(UTF8ToWide("Item " + std::to_string(i) + ".\n\n" + body(i)), NumberedUrl(i));
    }
    host.Flush();
    CollectionSearch search(host);
    QueryRequest request;
    request.query = query;
    EXPECT_TRUE(search.Search(request, 1, count, results[k]));
  }
  return results;
}

// Three hundred documents allow a related word in at most 44. "meadow" is
// in 50, about 17 per partition of three: the partitions' counts must be
// summed before the bound applies, as one partition counts them.
TEST(PlacementTest, ARelatedWordsDocumentCountSumsEveryPartition) {
  const auto results = SearchOneAndThreePartitions(
      [](int32_t i) -> std::string {
        if (i % 15 == 0) return std::string("A sweet apple pie ") + (i % 30 == 0 ? "from the orchard." : "in the meadow.");
        if (i % 5 == 0) return "The meadow is green.";
        if (i % 50 == 7) return "The orchard is quiet.";
        return "The river and the stone are here.";
      },
      u"apple pie", 10);
  EXPECT_EQ(results[0].relatedWords, (std::vector<WString>{u"sweet", u"orchard"}));
  EXPECT_EQ(results[1].relatedWords, results[0].relatedWords);
  EXPECT_EQ(results[1].numberOfResults, results[0].numberOfResults);
}

// A query word's weight comes from the documents of every partition that
// hold it: with the same documents in one partition or three, every hit
// scores the same. Documents hold "green", "meadow" or both, so the
// words' weights decide the order and the scores.
TEST(PlacementTest, QueryWordsAreCountedInEveryPartition) {
  const auto results = SearchOneAndThreePartitions(
      [](int32_t i) -> std::string {
        if (i % 6 == 0) return "The meadow is green.";
        if (i % 4 == 1) return "The green river.";
        if (i % 7 == 2 && i < 150) return "A meadow by the stone.";
        return "The river and the stone are here.";
      },
      u"green meadow", 100);
  ASSERT_EQ(results[0].results.size(), 100u);
  ASSERT_EQ(results[1].results.size(), 100u);
  std::vector<double> scores[2];
  for (int32_t k = 0; k < 2; ++k) {
    for (const ResultHit& hit : results[k].results) scores[k].push_back(hit.score);
  }
  EXPECT_EQ(scores[1], scores[0]);
}

// A hit's score depends on its document's length and title, which each
// partition looks up under its own document numbers: with documents of
// seven lengths, the same documents in one partition or three give the
// same scores.
TEST(PlacementTest, EachPartitionLooksUpItsOwnDocumentsLengths) {
  const auto results = SearchOneAndThreePartitions(
      [](int32_t i) -> std::string {
        std::string body = i % 3 == 0 ? "The green meadow." : "The green river.";
        for (int32_t s = 0; s < i % 7; ++s) body += " The stone is here.";
        return body;
      },
      u"green meadow", 100);
  std::vector<double> scores[2];
  for (int32_t k = 0; k < 2; ++k) {
    ASSERT_EQ(results[k].results.size(), 100u);
    for (const ResultHit& hit : results[k].results) scores[k].push_back(hit.score);
  }
  EXPECT_EQ(scores[1], scores[0]);
  EXPECT_EQ(std::set<double>(scores[0].begin(), scores[0].end()).size(), 7u);
}

}  // namespace
}  // namespace Toveld::Testing
