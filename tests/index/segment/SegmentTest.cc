/*
 * Takes a segment through opening, deletion, saving and reopening, and compares its answers with
 * the bytes in its files, on each kind of directory. The fixture defines the attributes, a test
 * then writes the segment's files and only then opens it, since format, counts and earlier
 * deletions are taken from the files at that moment. A deletion changes the state in memory and
 * lowers a count in ".dim" at once, while ".del" waits for WriteDeletions. Several tests therefore
 * read the files past the segment, or drop it and open a new one, to tell stored changes from
 * those in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "index/format/LittleEndian.h"
#include "index/segment/Segment.h"
#include "index/format/SegmentFileNames.h"
#include "index/format/SortedAttributeNames.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestDocumentData.h"
#include "tests/support/TestSegment.h"

namespace Toveld {
namespace {

using namespace Testing;

// Sorted so that two listings can be compared with ==, whatever order List gives.
std::vector<WString> SortedNames(Directory& dir) {
  std::vector<WString> names;
  dir.List(names);
  std::sort(names.begin(), names.end());
  return names;
}

class SegmentTest : public DirectoryFixture {
 protected:
  void SetUp() override {
    DirectoryFixture::SetUp();
    attributes.Define(u"color", {.dimension = true});
    attributes.Define(u"author", {.type = kAttributeString, .sortable = true});
    // Red has to come before blue: WriteDocuments refers to the two by the numbers 1 and 2.
    attributes.InternNumberedValue(1, u"red");
    attributes.InternNumberedValue(1, u"blue");
  }

  // A segment of `count` documents, document d colored red (1) when even,
  // blue (2) when odd.
  void WriteDocuments(int32_t count, const WString& name = u"en1") {
    TestDocumentData data;
    data.dimensionCount = 1;
    for (int32_t d = 0; d < count; ++d) data.documents.push_back({.dimensions = {d % 2 == 0 ? 1 : 2}});
    WriteTestDocumentData(*dir, name, data);
  }

  Ref<Segment> Open(const WString& name = u"en1", bool readOnly = false) {
    return MakeRef<Segment>(name, dir, &attributes, readOnly);
  }

  // The live-document count of a ".dim" row, as the file holds it.
  int32_t RowCountInFile(int32_t row, const WString& name = u"en1") {
    const Bytes dim = ReadAllBytes(*dir, name + u".dim");
    // A row takes 8 bytes and its count is the second four, so row 1 is read at byte 12. Rows
    // start at 0 but color values at 1: red is row 0, blue row 1. The signed read would show a
    // count lowered once too often as -1.
    return GetLE32Signed(dim.data() + 8 * row + 4);
  }

  // Segments keep a pointer to this, so it has to outlive them; a test's own references are gone
  // before the fixture is destroyed.
  TestAttributeManager attributes;
};

TEST_P(SegmentTest, OpensItsFormatAndCountsAndAnswersAsOnePartition) {
  WriteDocuments(3);
  CapturingLogSink sink;
  Ref<Segment> segment;
  {
    // The sink listens only during the open, so the message found below was logged by it.
    LogSinkScope scope(&sink);
    segment = Open();
  }
  EXPECT_TRUE(sink.Has(3, "Opening Segment en1"));
  EXPECT_EQ(segment->GetMaxDocument(), 3);
  EXPECT_EQ(segment->GetNumberOfDocuments(), 3);
  EXPECT_EQ(segment->GetFormat().version, 8);
  EXPECT_EQ(segment->GetFormat().skipInterval, 10);
  // The numbers just outside the segment, -1 and 3, are answered as live and raise nothing.
  for (int d : {-1, 0, 1, 2, 3}) EXPECT_EQ(segment->GetDocumentState(d), kDocumentLive) << d;
  EXPECT_EQ(segment->GetPartitionCount(), 1);
  // A segment is its own single partition, and even an index past the count gives the segment
  // itself.
  EXPECT_EQ(segment->GetPartition(5).get(), segment.get());
  EXPECT_EQ(segment->GetAverageDocumentLength(), 10);
  EXPECT_EQ(segment->GetName(), u"en1");
  EXPECT_EQ(segment->GetDirectory().get(), dir.get());
  EXPECT_EQ(segment->GetDirectoryPath(), GetParam() == DirectoryKind::FS ? folder.WidePath() + u"/" : u"");
  EXPECT_TRUE(segment->HasUrlFingerprints());
  EXPECT_TRUE(segment->HasDocumentFingerprints());
  EXPECT_EQ(segment->GetUrlFingerprints().Count(), 3);
}

TEST_P(SegmentTest, DeletingTwiceAndOutsideTheSegment) {
  WriteDocuments(3);
  Ref<Segment> segment = Open();
  // The result is true only for the call that turns a live document into a deleted one; a repeat
  // or a number outside 0 to 2 gives false and leaves the counts alone.
  EXPECT_TRUE(segment->DeleteDocument(1));
  EXPECT_FALSE(segment->DeleteDocument(1));
  EXPECT_FALSE(segment->DeleteDocument(-1));
  EXPECT_FALSE(segment->DeleteDocument(3));
  EXPECT_EQ(segment->GetNumberOfDocuments(), 2);
  EXPECT_EQ(segment->GetMaxDocument(), 3);
  EXPECT_EQ(segment->GetDocumentState(1), kDocumentDeleted);
  EXPECT_EQ(segment->GetDocumentState(0), kDocumentLive);
  // The deletion lowered the row of blue documents (row 1) once, in the
  // file.
  EXPECT_EQ(RowCountInFile(0), 2);
  EXPECT_EQ(RowCountInFile(1), 0);
}

// Finding the document's ".dim" row, the step of a deletion that can fail,
// comes before anything changes: an error leaves the document live, the
// counts, ".dim" and ".del" as they were.
TEST_P(SegmentTest, ADeletionThatRaisesLeavesTheSegmentAsItWas) {
  WriteDocuments(3);
  // Document 2's map entry lies inside row 0 instead of at its start.
  Bytes dmm = ReadAllBytes(*dir, u"en1.dmm");
  // The map has four bytes for each document, so the entry of document 2 starts at byte 8.
  PutLE32(dmm.data() + 8, 1);
  WriteAllBytes(*dir, u"en1.dmm", dmm);
  // Copied before the open, because a deletion writes to this file directly and the copy must show
  // it untouched.
  const Bytes dim = ReadAllBytes(*dir, u"en1.dim");
  Ref<Segment> segment = Open();
  EXPECT_EQ(ErrorCodeOf([&] { segment->DeleteDocument(2); }), 15);
  EXPECT_EQ(segment->GetDocumentState(2), kDocumentLive);
  EXPECT_EQ(segment->GetNumberOfDocuments(), 3);
  EXPECT_EQ(ReadAllBytes(*dir, u"en1.dim"), dim);
  // With no deletion recorded, writing makes no file, so a ".del" here would mean the failed
  // deletion had left its mark.
  segment->WriteDeletions();
  EXPECT_FALSE(dir->FileExists(u"en1.del"));
  // Still live: trying again raises again, and the other documents are
  // deleted as before.
  EXPECT_EQ(ErrorCodeOf([&] { segment->DeleteDocument(2); }), 15);
  ASSERT_TRUE(segment->DeleteDocument(0));
  EXPECT_EQ(segment->GetNumberOfDocuments(), 2);
  // Row 0 began with documents 0 and 2. One remains, so neither failed attempt on document 2
  // lowered it.
  EXPECT_EQ(RowCountInFile(0), 1);
}

TEST_P(SegmentTest, WritingWithoutDeletionsLeavesNoFile) {
  WriteDocuments(3);
  // The whole listing is compared, so a forgotten ".tmp" would be noticed as well as a ".del".
  const std::vector<WString> before = SortedNames(*dir);
  Open()->WriteDeletions();
  EXPECT_EQ(SortedNames(*dir), before);
}

// The number of words is documents / 32 + 1, so 32 documents take two words although the second
// holds no document, while 3 documents take one.
TEST_P(SegmentTest, DeletionsFileOf32DocumentsHasTwoWords) {
  WriteDocuments(32);
  Ref<Segment> segment = Open();
  for (int d : {0, 5, 31}) ASSERT_TRUE(segment->DeleteDocument(d));
  segment->WriteDeletions();
  // The deletion count (3) and the word count (2) come first, high byte first. The bits follow
  // with the lowest document in the lowest bit of the first byte: 0 and 5 give 01 + 20 = 21, and
  // 31 is the top bit of the fourth byte, 80.
  EXPECT_EQ(HexBytes(ReadAllBytes(*dir, u"en1.del")), "00 00 00 03 00 00 00 02 21 00 00 80 00 00 00 00");
  EXPECT_FALSE(dir->FileExists(u"en1.tmp"));

  // A second write replaces the file.
  ASSERT_TRUE(segment->DeleteDocument(8));
  segment->WriteDeletions();
  // Document 8 is the lowest bit of the second byte, which becomes 01, and the count rises to 4.
  EXPECT_EQ(HexBytes(ReadAllBytes(*dir, u"en1.del")), "00 00 00 04 00 00 00 02 21 01 00 80 00 00 00 00");
  // Dropped first, so that what the reopened segment knows can only come from the file.
  segment = nullptr;

  Ref<Segment> reopened = Open();
  EXPECT_EQ(reopened->GetNumberOfDocuments(), 28);
  for (int d = 0; d < 32; ++d) {
    const bool deleted = d == 0 || d == 5 || d == 8 || d == 31;
    EXPECT_EQ(reopened->GetDocumentState(d), deleted ? kDocumentDeleted : kDocumentLive) << d;
  }
  // A loaded deletion counts like one made in this session: deleting again is refused, which keeps
  // the ".dim" row from being lowered twice.
  EXPECT_FALSE(reopened->DeleteDocument(5));
}

// The count a deletion lowers in the mapped ".dim" is durable once the
// deletions are: a crash that loses every unsynced write leaves both.
TEST_P(SegmentTest, WrittenDeletionsKeepTheirDimensionCountsThroughACrash) {
  WriteDocuments(3);
  // Makes the segment's own files durable, so that the crash can cost only what the deletion
  // writes.
  ASSERT_TRUE(dir->Sync());
  Ref<FaultyDirectory> faulty = MakeRef<FaultyDirectory>(dir);
  faulty->LoseUnsyncedWrites();
  Ref<Segment> segment = MakeRef<Segment>(u"en1", faulty, &attributes, false);
  ASSERT_TRUE(segment->DeleteDocument(1));
  segment->WriteDeletions();
  segment = nullptr;

  faulty->SimulateCrash();
  // Both halves have to survive together. With ".del" kept but the count lost, row 1 would stay at
  // 1 for good, since a document already deleted is not counted down again.
  EXPECT_EQ(MakeRef<Segment>(u"en1", faulty, &attributes, false)->GetDocumentState(1), kDocumentDeleted);
  EXPECT_EQ(RowCountInFile(0), 2);
  EXPECT_EQ(RowCountInFile(1), 0) << "the deleted document is still counted";
}

TEST_P(SegmentTest, AnInterruptedFirstWriteIsRecoveredFromTmp) {
  WriteDocuments(3);
  // A complete ".tmp" without ".del": taken as the deletions, renamed.
  WriteAllBytes(*dir, u"en1.tmp", ParseHex("00 00 00 01 00 00 00 01 04 00 00 00"));
  // The file holds one deletion in one word, and 04 is bit 2, so document 2 is the deleted one.
  Ref<Segment> segment = Open();
  EXPECT_EQ(segment->GetDocumentState(2), kDocumentDeleted);
  EXPECT_EQ(segment->GetNumberOfDocuments(), 2);
  EXPECT_TRUE(dir->FileExists(u"en1.del"));
  EXPECT_FALSE(dir->FileExists(u"en1.tmp"));
  segment = nullptr;

  // One cut short was never in place: it is deleted and nothing is loaded.
  dir->DeleteFile(u"en1.del");
  // The header announces one word of four bytes but only two follow, 10 bytes instead of 12.
  WriteAllBytes(*dir, u"en1.tmp", ParseHex("00 00 00 01 00 00 00 01 04 00"));
  CapturingLogSink sink;
  {
    LogSinkScope scope(&sink);
    segment = Open();
  }
  EXPECT_EQ(segment->GetNumberOfDocuments(), 3);
  EXPECT_FALSE(dir->FileExists(u"en1.tmp"));
  EXPECT_FALSE(dir->FileExists(u"en1.del"));
  EXPECT_TRUE(sink.Has(1, "Deleting the unfinished deletions file en1.tmp"));
}

TEST_P(SegmentTest, DeletionsFileWithMoreWordsThanTheSegmentIsRefused) {
  WriteDocuments(3);
  // Three documents need 3 / 32 + 1 = 1 word, and this file claims two.
  WriteAllBytes(*dir, u"en1.del", ParseHex("00 00 00 01 00 00 00 02 01 00 00 00 FF FF FF FF"));
  EXPECT_EQ(ErrorCodeOf([&] { Open(); }), 15);
  // The failed open left nothing behind that stops a later one.
  WriteAllBytes(*dir, u"en1.del", ParseHex("00 00 00 01 00 00 00 01 01 00 00 00"));
  EXPECT_EQ(Open()->GetDocumentState(0), kDocumentDeleted);
}

// The segment's live count comes from the stored count: one that disagrees
// with the bits is a damaged file, not a count to believe until a merge.
TEST_P(SegmentTest, DeletionsFileWhoseCountDisagreesWithItsBitsIsRefused) {
  WriteDocuments(3);
  // The stored count is 2, but the word 01 has a single bit set.
  WriteAllBytes(*dir, u"en1.del", ParseHex("00 00 00 02 00 00 00 01 01 00 00 00"));
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  // The text for an error is kept under its code plus 2, here 17. The templates are cleared before
  // and after, so that this text neither meets another one nor reaches later tests.
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { Open(); }, &message), 15);
  EXPECT_NE(message.find(u"en1.del"), WString::npos);
  ClearErrorTemplatesForTesting();
}

TEST_P(SegmentTest, DeletingReleasesTheDocumentsInternedSortValues) {
  const int32_t smith = attributes.InternValue(u"smith");
  const int32_t jones = attributes.InternValue(u"jones");
  // Smith now has two uses: one stands for document 0, the other for a holder outside the segment.
  // Opening the segment adds none.
  attributes.InternValue(u"smith");
  TestDocumentData data;
  data.sortedNames = {u"author"};
  data.documents.push_back({.sortValues = {smith}});
  data.documents.push_back({.sortValues = {jones}});
  data.documents.push_back({.sortValues = {kNoSortValue}});
  WriteTestDocumentData(*dir, u"en1", data);
  Ref<Segment> segment = Open();
  ASSERT_TRUE(segment->DeleteDocument(0));
  EXPECT_EQ(attributes.UseCount(smith), 1);
  EXPECT_EQ(attributes.UseCount(jones), 1);
  // A document without a sort value has nothing to release, and its deletion must still succeed.
  ASSERT_TRUE(segment->DeleteDocument(2));
  ASSERT_TRUE(segment->DeleteDocument(1));
  EXPECT_EQ(attributes.UseCount(jones), 0);
  // Only the use of document 0 was given back, so the outside holder's value survives.
  EXPECT_EQ(attributes.UseCount(smith), 1);
}

TEST_P(SegmentTest, AReadOnlySegmentChangesNothing) {
  WriteDocuments(2);
  const Bytes dim = ReadAllBytes(*dir, u"en1.dim");
  Ref<Segment> segment = Open(u"en1", true);
  // This reference is kept to the end of the test, so the new object checked for below cannot turn
  // up at the same address.
  Ref<SegmentDimData> readOnlyData = segment->GetSegmentDimData();
  EXPECT_FALSE(readOnlyData->IsWritable());
  EXPECT_FALSE(segment->DeleteDocument(0));
  EXPECT_EQ(segment->GetDocumentState(0), kDocumentLive);
  EXPECT_EQ(ReadAllBytes(*dir, u"en1.dim"), dim);

  // Writable again: the dimension data is mapped anew, writable.
  segment->SetReadOnly(false);
  EXPECT_FALSE(segment->IsReadOnly());
  EXPECT_NE(segment->GetSegmentDimData().get(), readOnlyData.get());
  EXPECT_TRUE(segment->GetSegmentDimData()->IsWritable());
  EXPECT_TRUE(segment->DeleteDocument(0));
  // Of two documents only document 0 is red, so its row goes from 1 to 0.
  EXPECT_EQ(RowCountInFile(0), 0);

  // The switch works in both directions: document 1 can no longer be deleted, and its row keeps
  // its 1.
  segment->SetReadOnly(true);
  EXPECT_FALSE(segment->GetSegmentDimData()->IsWritable());
  EXPECT_FALSE(segment->DeleteDocument(1));
  EXPECT_EQ(RowCountInFile(1), 1);
}

TEST_P(SegmentTest, ReadersOutliveReleaseReaders) {
  TestDocumentData data;
  data.attributes = {{u"title", kAttributeString}};
  data.documents.push_back({.stored = {{1, u"kept"}}, .sentences = {u"Body text."}});
  WriteTestDocumentData(*dir, u"en1", data);
  Ref<Segment> segment = Open();
  Ref<IDocDataReader> reader = segment->GetDocDataReader();
  Ref<SegmentDocumentIndex> index = segment->GetDocumentIndex();
  Ref<IDimData> dimensions = segment->GetDimData();
  segment->ReleaseReaders();
  // The old objects are still referenced here, so a different address proves that a new one was
  // made and not that memory was reused.
  EXPECT_NE(segment->GetDocumentIndex().get(), index.get());
  EXPECT_NE(segment->GetDimData().get(), dimensions.get());
  // From here the test no longer holds the old index, so the reader has to keep what it needs
  // alive by itself.
  index = nullptr;
  segment->ReleaseReaders();
  std::vector<Ref<DocAttribute>> attributesOut;
  reader->GetAttributes(0, attributesOut);
  ASSERT_EQ(attributesOut.size(), 1u);
  EXPECT_EQ(attributesOut[0]->value, u"kept");
  WString passage;
  reader->GetPassageText(0, 0, 0, 100, passage);
  EXPECT_EQ(passage, u"Body text.");
}

TEST_P(SegmentTest, IndexReaderIsCachedAndTermFileIsReadForTheMerger) {
  WriteTestSegment(*dir, u"en1", {{u"apple", MakePostings({{0, {1}}, {2, {3}}})}, {u"pear", MakePostings({{1, {2}}})}});
  // Both calls write to the same segment name: the first supplies the terms and postings, this one
  // the document data.
  WriteDocuments(3);
  Ref<Segment> segment = Open();
  Ref<IndexReader> reader = segment->GetIndexReader();
  EXPECT_EQ(segment->GetIndexReader().get(), reader.get());
  EXPECT_EQ(reader->GetDocFreq(u"apple"), 2);
  segment->ReleaseReaders();
  EXPECT_NE(segment->GetIndexReader().get(), reader.get());
  // The reader released by the segment still answers through the reference held here.
  EXPECT_EQ(reader->GetDocFreq(u"pear"), 1);

  Ref<WordStreamReader> terms = segment->ReadIdFile();
  EXPECT_EQ(segment->GetTermCount(), 2);
  // The stream stands on its first term as soon as it is returned; Next is needed only for the
  // second.
  EXPECT_EQ(terms->GetWord(), u"apple");
  terms->Next();
  EXPECT_EQ(terms->GetWord(), u"pear");
}

TEST_P(SegmentTest, DeleteFilesRemovesExactlyTheSegmentsExtensions) {
  const std::vector<WString> extensions = {u".frq", u".prx", u".ddx", u".din", u".dsn", u".drs", u".atr", u".id1",
                                           u".id2", u".del", u".ver", u".srt", u".dim", u".dmm", u".ddi", u".tmp"};
  for (const WString& extension : extensions) WriteAllBytes(*dir, u"en4" + extension, {1});
  // Near misses that must stay: an extension not on the list, a name that merely begins with en4,
  // and another segment.
  for (const WChar* other : {u"en4.xyz", u"en41.frq", u"en5.ddi"}) WriteAllBytes(*dir, other, {1});
  Segment::DeleteFiles(*dir, u"en4");
  EXPECT_EQ(SortedNames(*dir), (std::vector<WString>{u"en4.xyz", u"en41.frq", u"en5.ddi"}));
  // Missing files are no error.
  Segment::DeleteFiles(*dir, u"en4");
}

TEST_P(SegmentTest, AMarkedSegmentDeletesItsFilesWithItsLastReference) {
  WriteDocuments(2, u"en7");
  Ref<Segment> segment = Open(u"en7");
  Ref<IDocDataReader> reader = segment->GetDocDataReader();
  segment->DeleteDocument(0);
  // Puts a ".del" among the files, so the removal has to cover it too.
  segment->WriteDeletions();
  segment->MarkForDeletion();
  segment = nullptr;
  // The reader holds the segment.
  EXPECT_TRUE(dir->FileExists(u"en7.ddi"));
  EXPECT_EQ(reader->GetDocumentLength(1), 1);
  reader = nullptr;
  // An empty directory shows that the files went with the reader, the last to hold the segment.
  EXPECT_EQ(SortedNames(*dir), std::vector<WString>{});
}

TEST_P(SegmentTest, OlderLayoutsOpenWithTheirCounts) {
  // ".ver" of version 6 with 20-byte records in ".ddx".
  WriteAllBytes(*dir, u"en2.ver", ParseHex("00 00 00 06 00 00 00 0A 00 00 00 02"));
  // The document count comes from the file's size: 60 bytes / 20 = 3.
  WriteAllBytes(*dir, u"en2.ddx", Bytes(60, 0));
  CapturingLogSink sink;
  Ref<Segment> versioned;
  {
    LogSinkScope scope(&sink);
    versioned = Open(u"en2");
  }
  EXPECT_TRUE(sink.Has(3, "Version 6"));
  EXPECT_EQ(versioned->GetMaxDocument(), 3);
  EXPECT_EQ(versioned->GetFormat().version, 6);
  EXPECT_EQ(versioned->GetFormat().payloadSize, 2);
  EXPECT_FALSE(versioned->HasUrlFingerprints());
  // This bare layout has no ".din": its stored data cannot be set up, and a
  // deletion, which first needs the document's sort values, changes nothing.
  EXPECT_EQ(ErrorCodeOf([&] { versioned->GetDocDataReader(); }), 12);
  // The failure comes before the document is marked, so the live count below is still 3.
  EXPECT_EQ(ErrorCodeOf([&] { versioned->DeleteDocument(1); }), 12);
  EXPECT_EQ(versioned->GetNumberOfDocuments(), 3);

  // The oldest layout: 18-byte records and no parameters.
  WriteAllBytes(*dir, u"en3.ddx", Bytes(36, 0));
  // With 18-byte records the same division gives 36 / 18 = 2 documents.
  Ref<Segment> oldest = Open(u"en3");
  EXPECT_EQ(oldest->GetMaxDocument(), 2);
  EXPECT_EQ(oldest->GetFormat().version, 0);
  // The interval is the largest 32-bit signed value, so no term has enough documents to reach it.
  EXPECT_EQ(oldest->GetFormat().skipInterval, 0x7fffffff);
}

// Runs the tests once for each directory kind; the kind is what GetParam returns.
INSTANTIATE_TEST_SUITE_P(, SegmentTest, AllDirectoryKinds(), DirectoryKindName);

}  // namespace
}  // namespace Toveld
