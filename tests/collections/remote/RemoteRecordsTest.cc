// The records of the remote protocol in memory: what the answering side
// writes the requesting side reads back whole, the statistics travel in
// their fixed order, and a list cut short is left empty with the stream
// failed.
#include "collections/remote/RemoteRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/ErrorCodes.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/MemoryWordBuf.h"
#include "tests/support/ScriptedPeer.h"

namespace Toveld::Testing {
namespace {

// One result set holding the awkward shapes along with the plain ones: a null attribute, a hit
// with nothing set, an empty topic list and an empty cluster. A list whose length was written or
// read wrongly would shift everything after it.
SearchResultSet FullResults() {
  SearchResultSet results;
  results.numberOfResults = 12;
  ResultHit hit;
  hit.passage = {u"first <b>apple</b>", u"second \u00e9"};
  hit.hitCount = 4;
  hit.score = 0.125;
  // The null stands between two real records on purpose. The reader then sees price at index 1,
  // not 2, so the written count has to leave out the null as well as its body.
  hit.attributes = {MakeRef<DocAttribute>(u"__url", u"http://a/", 0), nullptr,
                    MakeRef<DocAttribute>(u"price", u"17", 1)};
  results.results = {hit, ResultHit()};
  results.relatedWords = {u"pie"};
  results.queryWords = {u"apple", u"tart"};
  results.topicsResults = {{TopicInformation(u"red", 1, 3), TopicInformation(u"green", 2, 1)}, {}};
  results.topicsSelected = {{TopicInformation(u"red", 1, 0)}};
  results.topicNames = {u"colour", u"size"};
  results.clusters = {{u"apple pie", u"tart"}, {}};
  return results;
}

// Request and results go into one buffer back to back and are read by one reader. A request read
// too short or too long would therefore also spoil the results behind it.
TEST(RemoteRecordsTest, SearchRequestsAndResultsReadBackWhatWasWritten) {
  QueryRequest request;
  request.query = u"apple";
  request.filters = u"price > 3";
  request.topicFilters = u"colour:red";
  request.language = 2;
  request.sortCriteria = kSortByAttribute;
  request.sortDirection = kSortAscending;
  request.queryType = kQueryTypeAllWords;
  request.wantsTopics = true;
  request.sortAttribute = u"price";
  request.clusterResults = true;
  const SearchResultSet written = FullResults();

  MemoryWordBuf out;
  Util::XDR_Stream writer(&out);
  WriteSearchRequest(writer, request, 21, 10);
  WriteSearchResults(writer, written);
  MemoryWordBuf in(out.bytes());
  Util::XDR_Stream reader(&in);

  QueryRequest read;
  // Set before the read because the request does not carry it: a reader that reset the whole
  // record would lose the 3.
  read.numPassages = 3;
  int32_t start = 0;
  int32_t count = 0;
  ASSERT_TRUE(ReadSearchRequest(reader, read, start, count));
  EXPECT_EQ(read.query, request.query);
  EXPECT_EQ(read.filters, request.filters);
  EXPECT_EQ(read.topicFilters, request.topicFilters);
  EXPECT_EQ(read.language, 2);
  EXPECT_EQ(read.sortCriteria, kSortByAttribute);
  EXPECT_EQ(read.sortDirection, kSortAscending);
  EXPECT_EQ(read.queryType, kQueryTypeAllWords);
  EXPECT_TRUE(read.wantsTopics);
  EXPECT_EQ(read.sortAttribute, u"price");
  EXPECT_TRUE(read.clusterResults);
  EXPECT_EQ(read.numPassages, 3) << "not carried";
  EXPECT_EQ(start, 21);
  EXPECT_EQ(count, 10);

  SearchResultSet results;
  // Same check for the results: a field that is not on the wire keeps what the caller had in it.
  results.spellCorrected = u"kept";
  ASSERT_TRUE(ReadSearchResults(reader, results));
  EXPECT_EQ(results.numberOfResults, 12);
  ASSERT_EQ(results.results.size(), 2u);
  EXPECT_EQ(results.results[0].passage, written.results[0].passage);
  EXPECT_EQ(results.results[0].hitCount, 4);
  // 0.125 is a power of two, so exact equality holds if the score travels as a binary
  // floating-point number.
  EXPECT_EQ(results.results[0].score, 0.125);
  ASSERT_EQ(results.results[0].attributes.size(), 2u) << "a null record is not sent";
  EXPECT_EQ(results.results[0].attributes[1]->name, u"price");
  EXPECT_EQ(results.results[0].attributes[1]->value, u"17");
  EXPECT_EQ(results.results[0].attributes[1]->type, 1);
  EXPECT_TRUE(results.results[1].passage.empty());
  EXPECT_EQ(results.relatedWords, written.relatedWords);
  EXPECT_EQ(results.queryWords, written.queryWords);
  ASSERT_EQ(results.topicsResults.size(), 2u);
  ASSERT_EQ(results.topicsResults[0].size(), 2u);
  EXPECT_EQ(results.topicsResults[0][1].name, u"green");
  EXPECT_EQ(results.topicsResults[0][1].topicId, 2);
  EXPECT_EQ(results.topicsResults[0][1].documentCount, 1);
  EXPECT_TRUE(results.topicsResults[1].empty());
  ASSERT_EQ(results.topicsSelected.size(), 1u);
  EXPECT_EQ(results.topicsSelected[0][0].name, u"red");
  EXPECT_EQ(results.topicNames, written.topicNames);
  EXPECT_EQ(results.clusters, written.clusters);
  EXPECT_EQ(results.spellCorrected, u"kept");
  uint32_t extra = 0;
  // A further read has to fail, which shows that writer and reader agree on the total length and
  // not just on the fields compared above.
  EXPECT_FALSE(reader.ReadU32(extra)) << "the reader took the whole record";
}

TEST(RemoteRecordsTest, StatisticsTravelInTheirFixedOrder) {
  int32_t statistics[kDirectoryStatisticsEntries];
  // Each slot holds 100 plus its own index, so a word on the wire tells which slot it came from.
  for (int32_t i = 0; i < kDirectoryStatisticsEntries; ++i) statistics[i] = 100 + i;
  MemoryWordBuf out;
  Util::XDR_Stream writer(&out);
  XdrWriteCrawlStatistics(writer, statistics);
  Wire expected;
  // The words expected are 101, 104, 105, 102, 106, 107, 103, 100, 110, 109, 111. Slot 8 is not
  // among them, so a 108 in the output would fail the comparison, as would any two words swapped.
  for (uint32_t entry : {1, 4, 5, 2, 6, 7, 3, 0, 10, 9, 11}) expected.Word(100 + entry);
  EXPECT_EQ(out.bytes(), expected.bytes());
}

TEST(RemoteRecordsTest, AListCutShortIsLeftEmptyAndTheStreamFailed) {
  // Old content is put in first, so the empty list afterwards shows that the reader cleared it.
  std::vector<WString> texts{u"old"};
  // The count promises three texts and two follow. The third read runs off the end, and the two
  // already read are dropped too, so a caller never sees half a list.
  MemoryWordBuf cut(Wire().Word(3).Text("a").Text("b").bytes());
  Util::XDR_Stream reader(&cut);
  EXPECT_FALSE(ReadStringList(reader, texts));
  EXPECT_TRUE(texts.empty());
  EXPECT_TRUE(reader.Failed());

  std::vector<int32_t> values{1};
  // A count one above the limit is raised as an error, not returned as false, and the old value is
  // gone by then.
  MemoryWordBuf huge(Wire().Word(kMaxListElements + 1).Word(1).bytes());
  Util::XDR_Stream hugeReader(&huge);
  EXPECT_EQ(ErrorCodeOf([&] { ReadIntList(hugeReader, values); }), kErrorUnexpectedReply);
  EXPECT_TRUE(values.empty());

  // The complete counterpart: a count of 2 followed by exactly two words gives both values.
  MemoryWordBuf most(Wire().Word(2).Word(7).Word(8).bytes());
  Util::XDR_Stream mostReader(&most);
  EXPECT_TRUE(ReadIntList(mostReader, values));
  EXPECT_EQ(values, (std::vector<int32_t>{7, 8}));
}

}  // namespace
}  // namespace Toveld::Testing
