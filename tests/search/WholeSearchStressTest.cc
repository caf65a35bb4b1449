// Whole searches over three partitions, one after another on one
// collection: every step of the search runs on the crew's threads at once
// (the partitions' passes, the related words' look-ups, the results'
// passages and highlighting), and every run gives the same results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"
#include "tests/search/PartitionSearchRun.h"

namespace Toveld::Testing {
namespace {

// What a search answered, as one text per hit.
std::vector<WString> Answer(const SearchResultSet& results) {
  std::vector<WString> answer = results.relatedWords;
  for (const ResultHit& hit : results.results) {
    WString line = AttributeOf(hit, u"__url");
    for (const WString& passage : hit.passage) line += u"|" + passage;
    answer.push_back(std::move(line));
  }
  return answer;
}

TEST(WholeSearchStress, RepeatedSearchesOfThreePartitionsAgree) {
  TestSearchHost host(3);
  const char* fillers[] = {"river", "stone", "cloud", "paper", "glass", "timber"};
  for (int32_t i = 0; i < 120; ++i) {
    std::string text = "Item " + std::to_string(i) + ".\n\n";
    if (i % 4 == 0) text += "A sweet apple pie from the orchard. ";
    if (i % 4 == 1) text += "An apple a day in the orchard. ";
    text += std::string("The ") + fillers[i % 6] + " and the " + fillers[(i / 6) % 6] + " are here.";
    host.AddDocument(UTF8ToWide(text), NumberedUrl(i));
  }
  host.Flush();
  CollectionSearch search(host);
  QueryRequest request;
  request.query = u"apple pie";
  request.numPassages = 2;
  SearchResultSet first;
  ASSERT_TRUE(search.Search(request, 1, 10, first));
  ASSERT_EQ(first.results.size(), 10u);
  const std::vector<WString> expected = Answer(first);
  for (int32_t run = 0; run < 20; ++run) {
    SearchResultSet results;
    ASSERT_TRUE(search.Search(request, 1, 10, results));
    ASSERT_EQ(Answer(results), expected) << "run " << run;
  }
}

}  // namespace
}  // namespace Toveld::Testing
