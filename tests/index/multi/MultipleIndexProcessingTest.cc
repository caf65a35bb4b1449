#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "index/multi/DocDataSegmentsReader.h"
#include "index/multi/MultipleIndexProcessing.h"
#include "index/segment/Segment.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestDocumentData.h"
#include "tests/support/TestIndex.h"
#include "tests/support/TestSegment.h"

namespace Toveld {
namespace {

using namespace Testing;

class MultipleIndexProcessingTest : public DirectoryFixture {
 protected:
  void SetUp() override {
    DirectoryFixture::SetUp();
    attributes.Define(u"color", {.dimension = true});
    for (const WChar* color : {u"red", u"green", u"blue"}) attributes.InternNumberedValue(1, color);
  }

  // A segment of documents with these colors (0 none) and a title
  // attribute "<name>/<document>" each; its postings hold the term "all"
  // in every document.
  Ref<IIndex> MakeSegment(const WString& name, const std::vector<int32_t>& colors) {
    auto all = std::make_shared<MemoryPostings>();
    for (size_t d = 0; d < colors.size(); ++d) all->Add(static_cast<int>(d), {1});
    WriteTestSegment(*dir, name, {{u"all", all}});
    TestDocumentData data;
    data.attributes = {{u"title", kAttributeString}};
    data.dimensionCount = 1;
    for (size_t d = 0; d < colors.size(); ++d) {
      data.documents.push_back({.stored = {{1, name + u"/" + WidenLatin1(std::to_string(d))}},
                                .sentenceCount = static_cast<int32_t>(d) + 1,
                                .dimensions = {colors[d]}});
    }
    WriteTestDocumentData(*dir, name, data);
    return MakeRef<Segment>(name, dir, &attributes, false);
  }

  static Ref<IIndex> Empty() { return MakeRef<TestIndex>(nullptr, 0); }

  static WString TitleOf(IDocDataReader& reader, int32_t document) {
    std::vector<Ref<DocAttribute>> out;
    reader.GetAttributes(document, out);
    return out.empty() ? WString() : out[0]->value;
  }

  TestAttributeManager attributes;
};

TEST_P(MultipleIndexProcessingTest, PartitionsWithAnEmptyOne) {
  const std::vector<Ref<IIndex>> parts = {MakeSegment(u"en1", {1, 1, 2}), Empty(), MakeSegment(u"en2", {3, 3})};
  Ref<MultipleIndexProcessing> view = MakeRef<MultipleIndexProcessing>(parts, 3, true);
  EXPECT_EQ(view->GetPartitionCount(), 2);
  EXPECT_EQ(view->GetBases(), (std::vector<int32_t>{0, 3, 5}));
  EXPECT_EQ(view->GetMaxDocument(), 5);
  EXPECT_EQ(view->GetNumberOfDocuments(), 5);
  EXPECT_EQ(view->GetPartition(0).get(), parts[0].get());
  EXPECT_EQ(view->GetPartition(1).get(), parts[2].get());
  EXPECT_EQ(view->GetPartition(2), nullptr);
  EXPECT_EQ(view->GetPartition(-1), nullptr);

  // Global document 3 is document 0 of the third entry.
  EXPECT_TRUE(view->DeleteDocument(3));
  EXPECT_EQ(parts[2]->GetDocumentState(0), kDocumentDeleted);
  EXPECT_EQ(view->GetDocumentState(3), kDocumentDeleted);
  EXPECT_EQ(view->GetDocumentState(0), kDocumentLive);
  EXPECT_EQ(view->GetNumberOfDocuments(), 4);
  EXPECT_FALSE(view->DeleteDocument(3));
  EXPECT_FALSE(view->DeleteDocument(5));
  EXPECT_FALSE(view->DeleteDocument(-1));
  EXPECT_EQ(view->GetDocumentState(5), kDocumentLive);

  Ref<IDocDataReader> reader = view->GetDocDataReader();
  EXPECT_EQ(TitleOf(*reader, 2), u"en1/2");
  EXPECT_EQ(TitleOf(*reader, 4), u"en2/1");
  EXPECT_EQ(TitleOf(*reader, 5), u"");
}

TEST_P(MultipleIndexProcessingTest, SegmentsBeyondTheCountAreLeftOut) {
  const std::vector<Ref<IIndex>> parts = {MakeSegment(u"en1", {1}), MakeSegment(u"en2", {1, 2}),
                                          MakeSegment(u"en3", {3, 3, 3})};
  Ref<MultipleIndexProcessing> view = MakeRef<MultipleIndexProcessing>(parts, 2, false);
  EXPECT_EQ(view->GetMaxDocument(), 3);
  EXPECT_EQ(view->GetPartitionCount(), 1);
  EXPECT_EQ(view->GetPartition(0).get(), view.get());
  EXPECT_EQ(view->GetPartition(3).get(), view.get());
  EXPECT_EQ(view->GetIndexReader()->GetDocFreq(u"all"), 3);
  EXPECT_EQ(view->GetIndexReader().get(), view->GetIndexReader().get());

  // A segment list whose first segment holds no document numbers is still
  // one partition, with every document of the others.
  const std::vector<Ref<IIndex>> withEmpty = {Empty(), parts[1]};
  Ref<MultipleIndexProcessing> second = MakeRef<MultipleIndexProcessing>(withEmpty, 2, false);
  EXPECT_EQ(second->GetPartitionCount(), 1);
  EXPECT_EQ(second->GetMaxDocument(), 2);

  // No parts at all.
  Ref<MultipleIndexProcessing> none = MakeRef<MultipleIndexProcessing>(std::vector<Ref<IIndex>>{}, 0, true);
  EXPECT_EQ(none->GetPartitionCount(), 0);
  EXPECT_EQ(none->GetMaxDocument(), 0);
  EXPECT_EQ(none->GetDimData(), nullptr);
  EXPECT_TRUE(none->IsReadOnly());
  Ref<IDocDataReader> reader = none->GetDocDataReader();
  EXPECT_FALSE(reader->HasSentences());
  EXPECT_FALSE(reader->HasStoredWords());
  EXPECT_FALSE(reader->HasContext());
}

TEST_P(MultipleIndexProcessingTest, StoredDataReaderRoutesToThePartHoldingTheDocument) {
  const std::vector<Ref<IIndex>> parts = {Empty(), MakeSegment(u"en1", {0, 0, 0, 0, 0}), MakeSegment(u"en2", {0, 0, 0})};
  DocDataSegmentsReader reader(parts);
  EXPECT_EQ(TitleOf(reader, 6), u"en2/1");
  EXPECT_EQ(reader.GetDocumentLength(6), 2);
  EXPECT_EQ(TitleOf(reader, 0), u"en1/0");
  EXPECT_EQ(reader.GetDocumentLength(4), 5);
  EXPECT_EQ(TitleOf(reader, 7), u"en2/2");
  EXPECT_EQ(TitleOf(reader, 8), u"");
  EXPECT_EQ(reader.GetDocumentLength(-1), 0);
  EXPECT_TRUE(reader.HasSentences());
}

// Every number of the whole, asked upward then downward, gets its own
// part's length (document d of a part made here has d + 1 sentences);
// numbers outside the whole get 0.
TEST_P(MultipleIndexProcessingTest, StoredDataReaderGivesEachDocumentsLength) {
  const std::vector<Ref<IIndex>> parts = {MakeSegment(u"en1", {0, 0, 0}), Empty(), MakeSegment(u"en2", {0, 0})};
  DocDataSegmentsReader reader(parts);
  const std::vector<uint16_t> expected = {1, 2, 3, 1, 2};
  std::vector<uint16_t> upward, downward;
  for (int32_t d = 0; d < 5; ++d) upward.push_back(reader.GetDocumentLength(d));
  for (int32_t d = 4; d >= 0; --d) downward.insert(downward.begin(), reader.GetDocumentLength(d));
  EXPECT_EQ(upward, expected);
  EXPECT_EQ(downward, expected);
  for (int32_t outside : {-1, INT32_MIN, 5, INT32_MAX}) EXPECT_EQ(reader.GetDocumentLength(outside), 0) << outside;
}

// A part's reader, asked by the part's range, reads the part by its own
// numbers; any other range names no part.
TEST_P(MultipleIndexProcessingTest, StoredDataReaderHandsOutThePartReaderOfARange) {
  const std::vector<Ref<IIndex>> parts = {MakeSegment(u"en1", {0, 0, 0}), Empty(), MakeSegment(u"en2", {0, 0})};
  DocDataSegmentsReader reader(parts);
  Ref<IDocDataReader> second = reader.PartReader(3, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(TitleOf(*second, 1), u"en2/1");
  EXPECT_EQ(second.get(), reader.PartReader(3, 2).get());
  ASSERT_TRUE(reader.PartReader(0, 3));
  EXPECT_EQ(TitleOf(*reader.PartReader(0, 3), 0), u"en1/0");
  for (const auto& [base, count] : std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {1, 2}, {3, 1}, {0, 5}, {5, 0}, {-1, 1}}) {
    EXPECT_FALSE(reader.PartReader(base, count)) << base << " " << count;
  }
}

// A view hands out again the stored-data readers given back to it, but
// only its own ones that nobody else holds, and drops them when its
// readers are released. Whether a reader still lives shows in the count of
// a part reader it holds.
TEST_P(MultipleIndexProcessingTest, StoredDataReadersGivenBackAreHandedOutAgain) {
  const std::vector<Ref<IIndex>> parts = {MakeSegment(u"en1", {1, 1, 2}), MakeSegment(u"en2", {3, 3})};
  Ref<MultipleIndexProcessing> view = MakeRef<MultipleIndexProcessing>(parts, 2, true);
  Ref<MultipleIndexProcessing> other = MakeRef<MultipleIndexProcessing>(parts, 2, true);
  const auto partOf = [](const Ref<IDocDataReader>& reader) {
    return dynamic_cast<const DocDataSegmentsReader&>(*reader).PartReader(0, 3);
  };

  Ref<IDocDataReader> reader = view->GetDocDataReader();
  IDocDataReader* const kept = reader.get();
  EXPECT_EQ(TitleOf(*reader, 4), u"en2/1");
  view->KeepDocDataReader(std::move(reader));
  reader = view->GetDocDataReader();
  EXPECT_EQ(reader.get(), kept);
  EXPECT_EQ(TitleOf(*reader, 4), u"en2/1");
  EXPECT_EQ(TitleOf(*reader, 0), u"en1/0");
  EXPECT_NE(view->GetDocDataReader().get(), kept);

  // Still held elsewhere: not kept.
  Ref<IDocDataReader> holder = reader;
  view->KeepDocDataReader(reader);
  EXPECT_NE(view->GetDocDataReader().get(), kept);
  holder = nullptr;

  // Another view's reader, or one made outside any view: dropped.
  const auto expectDropped = [&](Ref<IDocDataReader> foreign) {
    Ref<IDocDataReader> part = partOf(foreign);
    view->KeepDocDataReader(std::move(foreign));
    EXPECT_EQ(part->ReferenceCount(), 1);
  };
  expectDropped(other->GetDocDataReader());
  expectDropped(Ref<IDocDataReader>(new DocDataSegmentsReader(parts)));
  view->KeepDocDataReader(nullptr);

  Ref<IDocDataReader> part = partOf(reader);
  view->KeepDocDataReader(std::move(reader));
  EXPECT_EQ(part->ReferenceCount(), 2);
  view->ReleaseReaders();
  EXPECT_EQ(part->ReferenceCount(), 1);
}

TEST_P(MultipleIndexProcessingTest, DimensionDataIsCombinedOverTheParts) {
  // Colors 1 red, 2 green, 3 blue.
  const std::vector<Ref<IIndex>> segments = {MakeSegment(u"en1", {1, 2, 1}), Empty(), MakeSegment(u"en2", {3, 1})};
  Ref<MultipleIndexProcessing> partition = MakeRef<MultipleIndexProcessing>(segments, 3, false);
  // A collection of that partition and one more.
  const std::vector<Ref<IIndex>> partitions = {Ref<IIndex>(partition), MakeSegment(u"en3", {2})};
  Ref<MultipleIndexProcessing> collection = MakeRef<MultipleIndexProcessing>(partitions, 2, true);
  Ref<IDimData> data = collection->GetDimData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetDimensionCount(), 1);
  EXPECT_EQ(data->GetRowCount(), 2 + 2 + 1);

  std::vector<uint16_t> table(3, 0);
  int32_t results = 0;
  std::vector<std::vector<TopicInformation>> topics(1);
  DimensionCounts counts(table, 3, results, topics);
  data->CountRows({}, {}, 0, counts);
  EXPECT_EQ(results, 6);
  ASSERT_EQ(topics[0].size(), 3u);
  EXPECT_EQ(ToUtf8String(topics[0][0].name), "red");
  EXPECT_EQ(topics[0][0].documentCount, 3);
  EXPECT_EQ(topics[0][1].documentCount, 2);  // green
  EXPECT_EQ(topics[0][2].documentCount, 1);  // blue

  // Documents by their numbers in the collection: 3 and 4 are en2's, 5 is
  // en3's.
  std::vector<uint16_t> perDocument(3, 0);
  std::vector<std::vector<TopicInformation>> documentTopics(1);
  DimensionCounts documentCounts(perDocument, 3, results, documentTopics);
  for (int32_t document : {3, 5, 5, 1, 9, -1}) data->CountDocument(document, documentCounts);
  ASSERT_EQ(documentTopics[0].size(), 2u);
  EXPECT_EQ(ToUtf8String(documentTopics[0][0].name), "blue");
  EXPECT_EQ(documentTopics[0][0].documentCount, 1);
  EXPECT_EQ(ToUtf8String(documentTopics[0][1].name), "green");
  EXPECT_EQ(documentTopics[0][1].documentCount, 3);
  EXPECT_EQ(results, 6);
}

TEST_P(MultipleIndexProcessingTest, OperationsReachEveryPart) {
  Ref<IIndex> first = MakeSegment(u"en1", {1, 2});
  Ref<IIndex> second = MakeSegment(u"en2", {1});
  Ref<MultipleIndexProcessing> view = MakeRef<MultipleIndexProcessing>(std::vector<Ref<IIndex>>{first, second}, 2, false);
  EXPECT_FALSE(view->IsReadOnly());
  first->SetReadOnly(true);
  EXPECT_FALSE(view->IsReadOnly());
  view->SetReadOnly(true);
  EXPECT_TRUE(second->IsReadOnly());
  EXPECT_TRUE(view->IsReadOnly());
  view->SetReadOnly(false);

  EXPECT_TRUE(view->DeleteDocument(0));
  EXPECT_TRUE(view->DeleteDocument(2));
  view->WriteDeletions();
  EXPECT_TRUE(dir->FileExists(u"en1.del"));
  EXPECT_TRUE(dir->FileExists(u"en2.del"));

  Ref<IndexReader> reader = view->GetIndexReader();
  view->ReleaseReaders();
  EXPECT_EQ(view->GetIndexReader().get(), reader.get());

  view->MarkForDeletion();
  first = nullptr;
  second = nullptr;
  reader = nullptr;
  view = nullptr;
  std::vector<WString> names;
  dir->List(names);
  EXPECT_TRUE(names.empty());
}

INSTANTIATE_TEST_SUITE_P(, MultipleIndexProcessingTest, AllDirectoryKinds(), DirectoryKindName);

using KeptReadersStress = MultipleIndexProcessingTest;

// Threads take stored-data readers from one view, read through them and
// give them back, while one of them now and then drops the kept ones: each
// reader serves one thread at a time and reads the right documents.
TEST_P(KeptReadersStress, ThreadsTakeReadAndGiveBackReaders) {
  const std::vector<Ref<IIndex>> parts = {MakeSegment(u"en1", {1, 1, 2}), MakeSegment(u"en2", {3, 3})};
  Ref<MultipleIndexProcessing> view = MakeRef<MultipleIndexProcessing>(parts, 2, true);
  std::atomic<int32_t> wrong{0};
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int32_t i = 0; i < 300; ++i) {
        Ref<IDocDataReader> reader = view->GetDocDataReader();
        const int32_t document = (t + i) % 5;
        const WString expected = document < 3 ? u"en1/" + WidenLatin1(std::to_string(document))
                                              : u"en2/" + WidenLatin1(std::to_string(document - 3));
        if (TitleOf(*reader, document) != expected) ++wrong;
        view->KeepDocDataReader(std::move(reader));
        if (t == 0 && i % 50 == 0) view->ReleaseReaders();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(, KeptReadersStress, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
