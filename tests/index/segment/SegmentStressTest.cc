// Searches reading a segment (document states, stored data, dimension
// counts) while the partition deletes its documents, stores the deletions
// and drops the segment's readers.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "index/segment/Segment.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestDocumentData.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

using namespace Testing;

// Three threads read in a loop while this thread deletes all 300 documents, so their checks are
// exact only for what a deletion leaves alone and are limits for the rest.
TEST(SegmentStress, ReadersRunWhileDocumentsAreDeleted) {
  constexpr int32_t kDocuments = 300;
  TestAttributeManager attributes;
  attributes.Define(u"color", {.dimension = true});
  attributes.InternNumberedValue(1, u"red");
  attributes.InternNumberedValue(1, u"blue");
  Ref<Directory> dir = MakeRef<RAMDirectory>();
  TestDocumentData data;
  data.attributes = {{u"title", kAttributeString}};
  data.dimensionCount = 1;
  for (int32_t d = 0; d < kDocuments; ++d)
    data.documents.push_back({.stored = {{1, u"title"}}, .sentences = {u"Text."}, .dimensions = {d % 2 + 1}});
  WriteTestDocumentData(*dir, u"en1", data);
  Ref<Segment> segment = MakeRef<Segment>(u"en1", dir, &attributes, false);

  std::atomic<bool> done{false};
  std::atomic<int32_t> failures{0};
  std::vector<std::unique_ptr<TestThread>> readers;
  for (int t = 0; t < 3; ++t) {
    readers.push_back(std::make_unique<TestThread>([&] {
      while (!done) {
        int32_t deleted = 0;
        for (int32_t d = 0; d < kDocuments; ++d) deleted += segment->GetDocumentState(d) == kDocumentDeleted;
        // The states are counted before the live count is read, and deletions only add up, so the
        // later count covers those seen. The extra 1 allows for a deletion whose state shows
        // before the count drops: 10 seen deleted with 291 still live gives 300 - 291 + 1 = 10 and
        // passes, 11 would not.
        if (deleted > kDocuments - segment->GetNumberOfDocuments() + 1) ++failures;
        Ref<IDocDataReader> reader = segment->GetDocDataReader();
        std::vector<Ref<DocAttribute>> values;
        // This document is the last to be deleted, and its stored data must stay readable even
        // then.
        reader->GetAttributes(kDocuments - 1, values);
        if (values.size() != 1) ++failures;
        // The first length asked of a fresh document index makes its table.
        if (reader->GetDocumentLength(kDocuments - 1) != 2) ++failures;
        std::vector<uint16_t> table(2, 0);
        int32_t results = 0;
        std::vector<std::vector<TopicInformation>> topics(1);
        DimensionCounts counts(table, 2, results, topics);
        segment->GetDimData()->CountRows({}, {}, 0, counts);
        if (results < 0 || results > kDocuments) ++failures;
      }
    }));
  }
  for (int32_t d = 0; d < kDocuments; ++d) {
    ASSERT_TRUE(segment->DeleteDocument(d));
    // True six times, at 0, 50 and so on to 250, so the segment lets go of readers that a thread
    // may be using.
    if (d % 50 == 0) {
      segment->WriteDeletions();
      segment->ReleaseReaders();
    }
  }
  done = true;
  // The threads must have ended before the failures are read, or a late one would be missed.
  for (auto& reader : readers) EXPECT_TRUE(reader->WaitDone());
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(segment->GetNumberOfDocuments(), 0);
}

}  // namespace
}  // namespace Toveld
