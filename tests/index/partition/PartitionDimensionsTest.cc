// A dimension defined after a partition has segments: the older segments
// keep the row width of their own files, so deleting from them, flushing,
// merging segments of different widths and counting over them all give the
// documents' own values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collections/documents/Document.h"
#include "index/DimensionCounts.h"
#include "index/IDimData.h"
#include "index/partition/PartitionManager.h"
#include "runtime/RAMDirectory.h"
#include "runtime/Utf8.h"
#include "tests/support/PartitionFixture.h"

namespace Toveld {
namespace {

using namespace Testing;
using Listed = std::vector<std::string>;

class PartitionDimensionsTest : public PartitionFixture {
 protected:
  PartitionDimensionsTest() { attributes.Define(u"colour", {.dimension = true}); }

  // Test document i with the dimension values given (empty: none).
  void Add(PartitionManager& partition, int i, const WString& colour, const WString& size = {}) {
    auto* document = new Document(TestDocumentText(i).c_str(), 0);
    document->AddStringAttribute(u"__url", TestDocumentUrl(i).c_str());
    if (!colour.empty()) document->AddStringAttribute(u"colour", colour.c_str());
    if (!size.empty()) document->AddStringAttribute(u"size", size.c_str());
    partition.AddDocument(document);
  }

  // "results N" and "dimension:value:documents" of every listed value, over
  // the live documents of the partition's index that pass the selection of
  // one value (0: none) in the last dimension.
  Listed Counts(PartitionManager& partition, int32_t selectedInLast = 0) {
    const int32_t dimensions = attributes.GetDimensionCount();
    const int32_t values = attributes.GetNumberedValueCount();
    std::vector<uint16_t> table(static_cast<size_t>(dimensions * values), 0);
    std::vector<std::vector<TopicInformation>> topics(static_cast<size_t>(dimensions));
    int32_t results = 0;
    DimensionCounts counts(table, values, results, topics);
    std::vector<SelectedValues> selected(static_cast<size_t>(dimensions), SelectedValues{});
    std::vector<int32_t> selectedCounts(static_cast<size_t>(dimensions), 0);
    if (selectedInLast != 0) {
      selected.back()[0] = selectedInLast;
      selectedCounts.back() = 1;
      table[static_cast<size_t>((dimensions - 1) * values + selectedInLast - 1)] = DimensionCounts::kSelected;
    }
    partition.GetIndex()->GetDimData()->CountRows(selected, selectedCounts, dimensions, counts);
    Listed listed{"results " + std::to_string(results)};
    for (size_t d = 0; d < topics.size(); ++d) {
      for (const TopicInformation& topic : topics[d])
        listed.push_back(std::to_string(d + 1) + ":" + ToUtf8String(topic.name) + ":" +
                         std::to_string(topic.documentCount));
    }
    std::sort(listed.begin(), listed.end());
    return listed;
  }

  Ref<RAMDirectory> dir = MakeRef<RAMDirectory>();
};

TEST_F(PartitionDimensionsTest, SegmentsWrittenBeforeASecondDimensionKeepTheirRows) {
  Ref<PartitionManager> partition = OpenPartition(dir);
  // Three rows of one dimension (none, red, blue) in the first segment,
  // one row in the second.
  Add(*partition, 0, u"red");
  Add(*partition, 1, u"blue");
  Add(*partition, 2, u"red");
  Add(*partition, 3, {});
  partition->Flush();
  Add(*partition, 4, u"red");
  Add(*partition, 5, u"red");
  partition->Flush();
  // Still in memory when the collection gains its second dimension.
  Add(*partition, 6, u"blue");

  attributes.Define(u"size", {.dimension = true});
  Add(*partition, 7, u"red", u"small");
  Add(*partition, 8, u"blue", u"large");
  const int32_t small = attributes.InternNumberedValue(2, u"small");
  EXPECT_EQ(Counts(*partition), (Listed{"1:blue:1", "1:red:4", "results 6"}));

  // Document 1 of the first segment.
  ASSERT_TRUE(partition->GetIndex()->DeleteDocument(1));
  EXPECT_EQ(Counts(*partition), (Listed{"1:red:4", "results 5"}));

  const Listed expected{"1:blue:2", "1:red:5", "2:large:1", "2:small:1", "results 8"};
  partition->Flush();
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 3);
  EXPECT_EQ(Counts(*partition), expected);
  // Rows without a value in the new dimension never pass a selection of
  // one of its values.
  EXPECT_EQ(Counts(*partition, small), (Listed{"1:red:1", "results 1"}));

  partition->Optimize();
  EXPECT_EQ(partition->GetSegmentCounts().onDisk, 1);
  EXPECT_EQ(Counts(*partition), expected);
  EXPECT_EQ(Counts(*partition, small), (Listed{"1:red:1", "results 1"}));

  partition = nullptr;
  partition = OpenPartition(dir);
  EXPECT_EQ(partition->GetIndex()->GetNumberOfDocuments(), 8);
  EXPECT_EQ(Counts(*partition), expected);
}

}  // namespace
}  // namespace Toveld
