// Dimension counts through the collection search: the selection text, the
// count without ranking (a request for no hit), the selection of a ranked
// search, the order of the value lists, and the selections refused.
#include "search/results/DimensionCounting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"
#include "tests/search/PartitionSearchRun.h"
#include "tests/support/ErrorCodeOf.h"

namespace Toveld::Testing {
namespace {

// Dimension 1 "colour" (values 1 red, 2 blue, 3 green), dimension 2 "size"
// (4 small, 5 large), in two partitions:
//   0 red/small  1 red+green/large  2 green/small  3 blue/large
//   4 green/small  5 green/large
class DimensionCollection {
 public:
  // The two Define calls come first and in this order, because InternNumberedValue below addresses
  // the dimensions by number, 1 for colour and 2 for size.
  DimensionCollection() : host(2), search(host) {
    host.attributes.Define(u"colour", {.dimension = true});
    host.attributes.Define(u"size", {.dimension = true});
    // Value numbers run on across the dimensions in the order of interning. The selections name
    // values by these numbers, so a changed order here would shift the meaning of every filter
    // below.
    for (const char16_t* colour : {u"red", u"blue", u"green"}) host.attributes.InternNumberedValue(1, colour);
    for (const char16_t* size : {u"small", u"large"}) host.attributes.InternNumberedValue(2, size);
    // Document 1 holds two colours and counts under both, which is why the colour counts 1, 4 and
    // 2 add up to seven over six documents.
    const std::vector<std::vector<std::pair<WString, WString>>> documents = {
        {{u"colour", u"red"}, {u"size", u"small"}},
        {{u"colour", u"red"}, {u"colour", u"green"}, {u"size", u"large"}},
        {{u"colour", u"green"}, {u"size", u"small"}},
        {{u"colour", u"blue"}, {u"size", u"large"}},
        {{u"colour", u"green"}, {u"size", u"small"}},
        {{u"colour", u"green"}, {u"size", u"large"}},
    };
    for (size_t i = 0; i < documents.size(); ++i) {
      // Each text holds "fruit", so the ranked search can reach all six documents and only the
      // selection narrows the result.
      host.AddDocument(u"Fresh fruit number " + WidenLatin1(std::to_string(i)) + u".",
                       NumberedUrl(static_cast<int32_t>(i)), documents[i]);
    }
    host.Flush();
  }

  // Must stay declared before the search, which is constructed from it: members are initialized in
  // declaration order.
  TestSearchHost host;
  CollectionSearch search;
};

// "name:count ..." per dimension, dimensions separated by '|'.
std::string Lists(const std::vector<std::vector<TopicInformation>>& lists, bool withCounts) {
  // The bar is written even beside an empty list, so "green|" means that dimension 2 has nothing,
  // "|" that both lists are empty, and "" that there are no lists at all. Nothing is sorted here,
  // so the comparison also checks the order of the values.
  std::string text;
  for (size_t d = 0; d < lists.size(); ++d) {
    if (d > 0) text += "|";
    for (size_t i = 0; i < lists[d].size(); ++i) {
      if (i > 0) text += " ";
      text += ToUtf8String(lists[d][i].name);
      if (withCounts) text += ":" + std::to_string(lists[d][i].documentCount);
    }
  }
  return text;
}

struct SelectionCase {
  const char* name;
  // Groups separated by semicolons, each an attribute name, a bar, an order letter and value
  // numbers led by colons, as in "colour|a:3;size|a:5".
  std::u16string topicFilters;
  bool wantsTopics = true;
  // 0 counts without ranking; otherwise a ranked search of "fruit".
  int32_t count = 0;
  int32_t numberOfResults = 0;
  const char* counted = "";
  const char* selected = "";
  // When an error is expected, the expected counts and lists are not compared.
  int32_t error = kNoError;
};

void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class DimensionSelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(DimensionSelectionTest, CountsTheDocumentsOfTheSelectedValues) {
  const SelectionCase& c = GetParam();
  DimensionCollection collection;
  QueryRequest request;
  request.query = u"fruit";
  request.wantsTopics = c.wantsTopics;
  request.topicFilters = c.topicFilters;
  SearchResultSet results;
  // An assertion, so that an unexpected error or a missing one ends the case before the results
  // are read.
  ASSERT_EQ(ErrorCodeOf([&] { collection.search.Search(request, 1, c.count, results); }), c.error);
  if (c.error != kNoError) return;
  EXPECT_EQ(results.numberOfResults, c.numberOfResults);
  EXPECT_EQ(Lists(results.topicsResults, true), c.counted);
  EXPECT_EQ(Lists(results.topicsSelected, false), c.selected);
  // A request for no hit still reports numberOfResults but returns no hits. The ranked cases ask
  // for 10, more than the six documents, so every match fits.
  EXPECT_EQ(results.results.size(), c.count == 0 ? 0u : static_cast<size_t>(c.numberOfResults));
}

// One unit longer than the longest name that is looked up: with 250 units the segment is passed
// over and its value 3 goes to dimension 1, with 249 the lookup fails.
const std::u16string k250(250, u'x');

// Worked example: "colour|a:3" keeps documents 1, 2, 4 and 5. Red occurs once among them, large
// and small twice each, and green is left out of the counts because it is selected. Adding value 1
// leaves document 1 alone, since a document must hold all the selected values.
INSTANTIATE_TEST_SUITE_P(
    Selections, DimensionSelectionTest,
    testing::Values(
        SelectionCase{"IgnoredWithoutWantsTopics", u"colour|a:3", false, 10, 6},
        SelectionCase{"NoSelectionCountsEveryLiveDocument", u"", true, 0, 6, "blue:1 green:4 red:2|large:3 small:3", "|"},
        SelectionCase{"OneValueIsSelectedNotCounted", u"colour|a:3", true, 0, 4, "red:1|large:2 small:2", "green|"},
        SelectionCase{"TwoValuesOfOneDimensionBothHeld", u"colour|a:1:3", true, 0, 1, "|large:1", "red green|"},
        SelectionCase{"SameValueTwiceListedOnceWhenCounting", u"colour|a:3:3", true, 0, 4, "red:1|large:2 small:2",
                      "green|"},
        SelectionCase{"SameValueTwiceListedTwiceWhenRanking", u"colour|a:3:3", true, 10, 4, "red:1|large:2 small:2",
                      "green green|"},
        SelectionCase{"HighestValueSelectableZeroAndBeyondSkipped", u"size|a:0:5:6", true, 0, 3,
                      "blue:1 green:2 red:1|", "|large"},
        SelectionCase{"LetterNOrdersByCount", u"colour|n", true, 0, 6, "green:4 red:2 blue:1|large:3 small:3", "|"},
        SelectionCase{"OnlyDimensionTwo", u"size|a:4", true, 0, 3, "green:2 red:1|", "|small"},
        SelectionCase{"OnlyDimensionTwoEndingWithSemicolon", u"size|a:4;", true, 0, 3, "green:2 red:1|", "|small"},
        SelectionCase{"ValuesBeforeAnyNameBelongToDimensionOne", u"3", true, 0, 4, "red:1|large:2 small:2", "green|"},
        SelectionCase{"EveryGroupKeepsItsValues", u"colour|a:3;size|a:5;colour|a:1", true, 0, 1, "|",
                      "green red|large"},
        SelectionCase{"A250UnitSegmentNamesNothing", k250 + u"|a:3", true, 0, 4, "red:1|large:2 small:2", "green|"},
        SelectionCase{"A249UnitNameIsLookedUp", std::u16string(249, u'x') + u"|a:3", true, 0, 0, "", "",
                      kErrorNoSuchAttribute},
        SelectionCase{"UnknownName", u"shape|a:1", true, 10, 0, "", "", kErrorNoSuchAttribute},
        SelectionCase{"AttributeWithoutDimensionNumber", u"__title|a:1", true, 0, 0, "", "", kErrorNotADimension},
        SelectionCase{"RankedAttributeWithoutDimensionNumber", u"__title|a:1", true, 10, 0, "", "",
                      kErrorNotADimension}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// A selection may name at most 128 distinct values of one dimension; the
// same value named again does not count twice.
TEST(DimensionSelectionLimitTest, MoreThan128ValuesOfOneDimensionAreRefused) {
  DimensionCollection collection;
  // Five values exist already, so these bring the highest number to 135. Numbers beyond the
  // highest are skipped, as the value 6 is in the cases above, and would not test the limit.
  for (int32_t i = 0; i < 130; ++i) collection.host.attributes.InternNumberedValue(1, u"c" + WidenLatin1(std::to_string(i)));
  // Names the values 1 to `values`, each `repeats` times in a row: selection(2, 2) gives
  // "colour|a:1:1:2:2".
  auto selection = [](int32_t values, int32_t repeats) {
    std::u16string text = u"colour|a";
    for (int32_t v = 1; v <= values; ++v) {
      for (int32_t r = 0; r < repeats; ++r) text += u":" + WidenLatin1(std::to_string(v));
    }
    return text;
  };
  // The limit has to hold both for counting without ranking and for a ranked search.
  for (const int32_t count : {0, 10}) {
    QueryRequest request;
    request.query = u"fruit";
    request.wantsTopics = true;
    // 256 numbers but only 128 distinct values, exactly the bound, so the search is accepted.
    request.topicFilters = selection(128, 2);
    SearchResultSet results;
    EXPECT_EQ(ErrorCodeOf([&] { collection.search.Search(request, 1, count, results); }), kNoError) << count;
    // No document holds more than two colours, so none can hold all the selected values.
    EXPECT_EQ(results.numberOfResults, 0) << count;

    // One distinct value too many, without repeats. The other fields of the request stay as they
    // were.
    request.topicFilters = selection(129, 1);
    EXPECT_EQ(ErrorCodeOf([&] { collection.search.Search(request, 1, count, results); }), kErrorDimensionSelection)
        << count;
  }
}

}  // namespace
}  // namespace Toveld::Testing
