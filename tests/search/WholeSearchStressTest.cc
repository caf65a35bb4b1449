// Whole searches over three partitions on one collection, one after another
// and several at once: every step of the search runs on the crew's threads
// at once (the partitions' passes, the related words' look-ups, the
// results' passages and highlighting), the searches pass their stored-data
// readers and arrays on to the next, and every run gives the same results.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"
#include "tests/search/PartitionSearchRun.h"

namespace Toveld::Testing {
namespace {

// What a search answered, as one text per hit.
std::vector<WString> AnsweredUrls(const SearchResultSet& results) {
  std::vector<WString> answer = results.relatedWords;
  for (const ResultHit& hit : results.results) {
    WString line = AttributeOf(hit, u"__url");
    for (const WString& passage : hit.passage) line += u"|" + passage;
    answer.push_back(std::move(line));
  }
  return answer;
}

void Fill(TestSearchHost& host) {
  const char* fillers[] = {"river", "stone", "cloud", "paper", "glass", "timber"};
  for (int32_t i = 0; i < 120; ++i) {
    std::string text = "Item " + std::to_string(i) + ".\n\n";
    if (i % 4 == 0) text += "A sweet apple pie from the orchard. ";
    if (i % 4 == 1) text += "An apple a day in the orchard. ";
    text += std::string("The ") + fillers[i % 6] + " and the " + fillers[(i / 6) % 6] + " are here.";
    host.AddDocument(UTF8ToWide(text), NumberedUrl(i));
  }
  host.Flush();
}

TEST(WholeSearchStress, RepeatedSearchesOfThreePartitionsAgree) {
  TestSearchHost host(3);
  Fill(host);
  CollectionSearch search(host);
  QueryRequest request;
  request.query = u"apple pie";
  request.numPassages = 2;
  SearchResultSet first;
  ASSERT_TRUE(search.Search(request, 1, 10, first));
  ASSERT_EQ(first.results.size(), 10u);
  const std::vector<WString> expected = AnsweredUrls(first);
  for (int32_t run = 0; run < 20; ++run) {
    SearchResultSet results;
    ASSERT_TRUE(search.Search(request, 1, 10, results));
    ASSERT_EQ(AnsweredUrls(results), expected) << "run " << run;
  }
}

// Three callers at once, each with its own query and depth (so its own
// size of arrays), ten searches each.
TEST(WholeSearchStress, ConcurrentSearchesOfThreePartitionsAgree) {
  TestSearchHost host(3);
  Fill(host);
  CollectionSearch search(host);
  struct Caller {
    const char16_t* query;
    int32_t start;
    std::vector<WString> expected;
    std::vector<WString> last;
    int32_t mismatches = 0;
  };
  Caller callers[] = {{u"apple pie", 1, {}, {}}, {u"orchard river", 1, {}, {}}, {u"item", 100, {}, {}}};
  for (Caller& caller : callers) {
    QueryRequest request;
    request.query = caller.query;
    SearchResultSet results;
    ASSERT_TRUE(search.Search(request, caller.start, 10, results));
    ASSERT_FALSE(results.results.empty());
    caller.expected = AnsweredUrls(results);
  }
  std::vector<std::thread> threads;
  for (Caller& caller : callers) {
    threads.emplace_back([&search, &caller] {
      QueryRequest request;
      request.query = caller.query;
      for (int32_t run = 0; run < 10; ++run) {
        SearchResultSet results;
        search.Search(request, caller.start, 10, results);
        caller.last = AnsweredUrls(results);
        if (caller.last != caller.expected) ++caller.mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Caller& caller : callers) {
    EXPECT_EQ(caller.mismatches, 0) << ToUtf8String(caller.query);
    EXPECT_EQ(caller.last, caller.expected) << ToUtf8String(caller.query);
  }
}

}  // namespace
}  // namespace Toveld::Testing
