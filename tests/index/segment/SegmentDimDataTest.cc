/*
 * Checks how a segment's dimension data groups documents into rows of equal values, counts those
 * rows for a search and lowers their counts when documents are deleted. The fixture interns the
 * values, writes a small segment and opens a reader on it. CountRows and CountDocument then fill a
 * caller's table and result lists through DimensionCounts. A table entry is 0 until its value is
 * listed, then holds the value's place in the list, counted from 1. CountRows also adds the
 * documents of passing rows to the results, which CountDocument leaves alone.
 */
#include <gtest/gtest.h>

#include "index/format/LittleEndian.h"
#include "index/segment/SegmentDimData.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestDocumentData.h"

namespace Toveld {
namespace {

using namespace Testing;

// A search's dimension table and result lists.
struct Counting {
  // The counts work on this object's own table, results and topics, so a test can change those
  // after construction and the next count sees it.
  Counting(int32_t dimensions, int32_t valuesPerDimension)
      : table(static_cast<size_t>(dimensions * valuesPerDimension), 0),
        topics(static_cast<size_t>(dimensions)),
        counts(table, valuesPerDimension, results, topics) {}

  // "name:count" of each listed value of a dimension, in list order.
  std::vector<std::string> Listed(size_t dimension) const {
    std::vector<std::string> out;
    for (const TopicInformation& topic : topics[dimension])
      out.push_back(ToUtf8String(topic.name) + ":" + std::to_string(topic.documentCount));
    return out;
  }

  // Value v of dimension d, counted from 0, has its entry at d * valuesPerDimension + v - 1. With
  // 8 values, value 8 of the second dimension is at 1 * 8 + 7 = 15.
  std::vector<uint16_t> table;
  int32_t results = 0;
  std::vector<std::vector<TopicInformation>> topics;
  // Declared last because members are initialised in declaration order and this one is built from
  // the three above.
  DimensionCounts counts;
};

class SegmentDimDataTest : public DirectoryFixture {
 protected:
  void SetUp() override {
    DirectoryFixture::SetUp();
    attributes.Define(u"color", {.dimension = true});
    attributes.Define(u"shape", {.dimension = true});
    // These are the first values interned, so v1 to v8 get the numbers 1 to 8. The numbers are
    // shared by both dimensions: shape's 8 is listed as v8 too.
    for (int v = 1; v <= 8; ++v) attributes.InternNumberedValue(1, WidenLatin1("v" + std::to_string(v)));
  }

  // Interns a set of values under one id, which a row can hold in place of a single value.
  int32_t List(std::vector<int32_t> values) {
    return attributes.InternIdList(1, values.data(), static_cast<int32_t>(values.size()));
  }

  // One document per row value in dimension 1 (dimension 2 holds 8).
  Ref<SegmentDimData> Write(const std::vector<int32_t>& firstDimension, bool readOnly = false) {
    TestDocumentData segment;
    segment.dimensionCount = 2;
    // Documents with the same pair share a row: first values 1, 1, 2 give the rows (1, 8) with two
    // documents and (2, 8) with one.
    for (int32_t value : firstDimension) segment.documents.push_back({.dimensions = {value, 8}});
    WriteTestDocumentData(*dir, u"en1", segment);
    return MakeRef<SegmentDimData>(*dir, u"en1", &attributes, readOnly);
  }

  TestAttributeManager attributes;
};

TEST_P(SegmentDimDataTest, WithoutDimensionFileNothingIsCounted) {
  TestDocumentData segment;
  segment.documents.push_back({});
  WriteTestDocumentData(*dir, u"en1", segment);
  // The first pass has no dimension files at all; the second adds empty ones, which must behave
  // the same.
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty);
    if (empty) WriteAllBytes(*dir, u"en1.dim", {});
    if (empty) WriteAllBytes(*dir, u"en1.dmm", {});
    Ref<SegmentDimData> data = MakeRef<SegmentDimData>(*dir, u"en1", &attributes, false);
    EXPECT_EQ(data->GetRowCount(), 0);
    EXPECT_EQ(data->GetDimensionCount(), 0);
    Counting c(2, 8);
    data->CountRows({}, {}, 0, c.counts);
    data->CountDocument(0, c.counts);
    // There is no row for the document, so the removal must do nothing.
    data->RemoveFromRow(data->RowOf(0));
    EXPECT_EQ(c.results, 0);
    EXPECT_TRUE(c.topics[0].empty());
  }
}

TEST_P(SegmentDimDataTest, MappingIsLoggedAtLevelThree) {
  CapturingLogSink sink;
  // The sink has to be in place before Write, because the reader opened there logs the mapping.
  LogSinkScope scope(&sink);
  Write({1, 2, 1});
  std::vector<std::string> texts;
  for (const CapturingLogSink::Line& line : sink.Lines()) texts.push_back(line.text);
  // Three documents make two rows, and the logged number is that of the rows.
  EXPECT_EQ(texts, (std::vector<std::string>{"Memory Mapping DIM file", "DIM file Mapped",
                                             "Number of DIM items 2.  Mapping DMN file"}));
}

TEST_P(SegmentDimDataTest, RowSelections) {
  const int32_t with5and7 = List({5, 7});
  const int32_t with6and7 = List({6, 7});
  const int32_t with3and5and7 = List({3, 5, 7});
  // Rows: 5, {5,7}, 0, 6, {6,7}, {3,5,7}.
  Ref<SegmentDimData> data = Write({5, with5and7, 0, 6, with6and7, with3and5and7});
  // All six first values differ, so each document has its own row and the results below equal the
  // number of passing rows.
  ASSERT_EQ(data->GetRowCount(), 6);

  struct Case {
    const char* what;
    std::vector<int32_t> selected;
    int32_t passing;
  };
  const std::vector<Case> cases = {
      {"nothing selected", {}, 6},
      {"a first selected value of 0 selects nothing", {0}, 6},
      {"5: the value or a set holding it", {5}, 3},
      {"5 and 7: only sets holding both", {5, 7}, 2},
      {"3, 5 and 7", {3, 5, 7}, 1},
      {"6", {6}, 2},
      {"4: no row", {4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SelectedValues> selected(2);
    selected[0].fill(0);
    selected[1].fill(0);
    std::copy(c.selected.begin(), c.selected.end(), selected[0].begin());
    // The count for {0} is 1, not 0, so it is the zero value itself that makes the selection
    // empty.
    const std::vector<int32_t> counts = {static_cast<int32_t>(c.selected.size()), 0};
    Counting counting(2, 8);
    data->CountRows(selected, counts, 2, counting.counts);
    EXPECT_EQ(counting.results, c.passing);
  }

  // The lists of the rows holding 5.
  std::vector<SelectedValues> selected(1);
  selected[0].fill(0);
  selected[0][0] = 5;
  const int32_t one = 1;
  Counting counting(2, 8);
  data->CountRows(selected, std::span<const int32_t>(&one, 1), 1, counting.counts);
  // The passing rows are 5, {5,7} and {3,5,7}, in that order. 5 is in three of them, 7 in two and
  // 3 in one, and the list keeps the order in which the values were first met.
  EXPECT_EQ(counting.Listed(0), (std::vector<std::string>{"v5:3", "v7:2", "v3:1"}));
  EXPECT_EQ(counting.Listed(1), (std::vector<std::string>{"v8:3"}));
}

TEST_P(SegmentDimDataTest, EqualValuesOfTwoRowsSumAndSelectedValuesAreNotListed) {
  const int32_t with2and3 = List({2, 3});
  Ref<SegmentDimData> data = Write({2, 2, with2and3, 3});
  Counting counting(2, 8);
  // The mark takes the place of a list position, so the value is never added to the list; its
  // documents still count as results.
  counting.table[2 - 1] = DimensionCounts::kSelected;  // value 2 of dimension 1
  data->CountRows({}, {}, 0, counting.counts);
  EXPECT_EQ(counting.results, 4);
  // One document comes from the row {2,3} and one from the row 3.
  EXPECT_EQ(counting.Listed(0), (std::vector<std::string>{"v3:2"}));
  EXPECT_EQ(counting.Listed(1), (std::vector<std::string>{"v8:4"}));
  EXPECT_EQ(counting.table[1 * 8 + 8 - 1], 1);  // v8 listed first in dimension 2
  EXPECT_EQ(counting.table[3 - 1], 1);
}

TEST_P(SegmentDimDataTest, CountDocumentListsItsRowOnce) {
  const int32_t with1and4 = List({1, 4});
  Ref<SegmentDimData> data = Write({2, with1and4, 2});
  Counting counting(2, 8);
  data->CountDocument(1, counting.counts);
  data->CountDocument(0, counting.counts);
  data->CountDocument(2, counting.counts);
  data->CountDocument(3, counting.counts);   // beyond ".dmm"
  data->CountDocument(-1, counting.counts);
  EXPECT_EQ(counting.results, 0);
  // Document 1 was counted first, so its values lead the list. Documents 0 and 2 share a row, and
  // v2 has one entry for both.
  EXPECT_EQ(counting.Listed(0), (std::vector<std::string>{"v1:1", "v4:1", "v2:2"}));
  EXPECT_EQ(counting.Listed(1), (std::vector<std::string>{"v8:3"}));
}

TEST_P(SegmentDimDataTest, RemovingFromARowLowersTheCountInTheFile) {
  Ref<SegmentDimData> data = Write({1, 1, 2});
  ASSERT_TRUE(data->IsWritable());
  data->RemoveFromRow(data->RowOf(0));
  // Row 0 is (1, 8, count): its count is now 1 in the file itself.
  Bytes dim = ReadAllBytes(*dir, u"en1.dim");
  // Two rows of three 32-bit numbers each, the two dimension values and the count: 2 * 12 = 24
  // bytes. The count of row 0 is at offset 8.
  ASSERT_EQ(dim.size(), 24u);
  EXPECT_EQ(GetLE32(dim.data() + 8), 1u);
  data->RemoveFromRow(data->RowOf(1));
  EXPECT_EQ(GetLE32(ReadAllBytes(*dir, u"en1.dim").data() + 8), 0u);
  // A row whose documents are all deleted adds nothing, and its count
  // stays 0.
  data->RemoveFromRow(data->RowOf(1));
  EXPECT_EQ(GetLE32(ReadAllBytes(*dir, u"en1.dim").data() + 8), 0u);
  Counting counting(2, 8);
  data->CountRows({}, {}, 0, counting.counts);
  EXPECT_EQ(counting.results, 1);
  EXPECT_EQ(counting.Listed(0), (std::vector<std::string>{"v2:1"}));

  // The file is what a new reader finds.
  data = nullptr;
  Ref<SegmentDimData> reopened = MakeRef<SegmentDimData>(*dir, u"en1", &attributes, false);
  Counting again(2, 8);
  reopened->CountRows({}, {}, 0, again.counts);
  EXPECT_EQ(again.results, 1);
}

TEST_P(SegmentDimDataTest, ReadOnlyDataNeverChangesTheFile) {
  // The reader that Write returns is dropped at once, so only the read-only one below is open
  // during the test.
  Write({1, 1});
  const Bytes before = ReadAllBytes(*dir, u"en1.dim");
  Ref<SegmentDimData> data = MakeRef<SegmentDimData>(*dir, u"en1", &attributes, true);
  EXPECT_FALSE(data->IsWritable());
  data->RemoveFromRow(data->RowOf(0));
  EXPECT_EQ(ReadAllBytes(*dir, u"en1.dim"), before);
  Counting counting(2, 8);
  data->CountRows({}, {}, 0, counting.counts);
  // The refused removal does not show in this reader's own counts either.
  EXPECT_EQ(counting.results, 2);
}

TEST_P(SegmentDimDataTest, ValuesPerDimensionComeWithTheCallersTable) {
  // Made while the collection had 8 values; it gains 4 more, and the
  // caller's table has 12 entries per dimension.
  Ref<SegmentDimData> data = Write({3, 6});
  for (int v = 9; v <= 12; ++v) attributes.InternNumberedValue(2, WidenLatin1("v" + std::to_string(v)));
  Counting wide(2, 12);
  data->CountRows({}, {}, 0, wide.counts);
  EXPECT_EQ(wide.table[0 * 12 + 3 - 1], 1);
  EXPECT_EQ(wide.table[0 * 12 + 6 - 1], 2);
  // The entry is at 12 + 8 - 1 = 19. Using the 8 values known when the segment was written would
  // give 15.
  EXPECT_EQ(wide.table[1 * 12 + 8 - 1], 1);
  EXPECT_EQ(wide.Listed(1), (std::vector<std::string>{"v8:2"}));

  // A table too small for some value numbers, and result lists for one
  // dimension only: those values are left out, nothing is written outside.
  Counting narrow(2, 5);
  // The counts were made with two lists, so the number of lists has to be looked up when counting.
  narrow.topics.resize(1);
  data->CountRows({}, {}, 0, narrow.counts);
  data->CountDocument(1, narrow.counts);
  // Both rows pass and are counted, even though v6 and v8 do not fit the table.
  EXPECT_EQ(narrow.results, 2);
  EXPECT_EQ(narrow.Listed(0), (std::vector<std::string>{"v3:1"}));
  // Unchecked, v6 of the first dimension would land at index 5, the second dimension's first
  // entry, and v8 of the second at 5 + 7 = 12, past the ten entries.
  EXPECT_EQ(narrow.table, (std::vector<uint16_t>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(, SegmentDimDataTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
