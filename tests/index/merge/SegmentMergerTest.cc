// The segment merger over segments written by the one-document writer:
// empty windows, windows that end inside a source, renumbered postings,
// skip blocks, sort columns, dimension rows and their counts, optional
// files and sub-files, and the cleanup after a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "index/format/LittleEndian.h"
#include "index/segment/Segment.h"
#include "index/format/SegmentFileNames.h"
#include "index/merge/SegmentMerger.h"
#include "index/segment/TermDictionaryReader.h"
#include "index/format/TermEntryDecoder.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/FaultyDirectory.h"
#include "tests/support/OneDocumentSegments.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TestAttributeManager.h"
#include "tools/dump/SegmentDump.h"

namespace Toveld {
namespace {

using namespace Testing;
using Names = std::vector<WString>;

class SegmentMergerTest : public DirectoryFixture {
 protected:
  SegmentMergerTest() { settings.AttributeManager = &attributes; }

  // Writes a one-document segment "en<n>" with the text and a "__url".
  Ref<Segment> Write(int n, const WString& text, std::vector<std::pair<WString, WString>> extra = {}) {
    extra.insert(extra.begin(), {u"__url", FormatWide(u"http://h/%d", n)});
    const WString name = FormatWide(u"en%d", n);
    WriteOneDocumentSegment(*dir, name, TestTextDocument{text, std::move(extra)}, settings);
    return Open(name);
  }
  Ref<Segment> Open(const WString& name) { return MakeRef<Segment>(name, dir, &attributes, false); }

  // Merges the sources, all documents, into `name` and opens the result.
  Ref<Segment> MergeAll(const std::vector<Ref<Segment>>& sources, const WString& name) {
    SegmentMerger merger;
    for (const Ref<Segment>& source : sources) merger.AddSource(source);
    EXPECT_TRUE(merger.Merge(dir, name, 0, 0, SegmentMerger::kAllDocuments));
    return Open(name);
  }

  // The "__url" values of the segment's documents, in document order.
  static Names Urls(Segment& segment) {
    Names urls;
    Ref<IDocDataReader> reader = segment.GetDocDataReader();
    for (int32_t d = 0; d < segment.GetMaxDocument(); ++d) {
      std::vector<Ref<DocAttribute>> attributes;
      reader->GetAttributes(d, attributes);
      for (const Ref<DocAttribute>& a : attributes) {
        if (a->name == u"__url") urls.push_back(a->value);
      }
    }
    return urls;
  }

  Names FilesOf(const WString& name) {
    Names all;
    dir->List(all);
    Names files;
    for (const WString& file : all) {
      if (file.starts_with(name + u".")) files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  TestAttributeManager attributes;
  IndexSettings settings;
};

TEST_P(SegmentMergerTest, AllDeletedSourcesWriteNothing) {
  attributes.Define(u"__url", {});
  attributes.Define(u"colour", {.dimension = true});
  std::vector<Ref<Segment>> sources{Write(1, u"one"), Write(2, u"two")};
  for (const Ref<Segment>& source : sources) ASSERT_TRUE(source->DeleteDocument(0));
  SegmentMerger merger;
  for (const Ref<Segment>& source : sources) merger.AddSource(source);
  EXPECT_FALSE(merger.Merge(dir, u"en9", 0, 0, SegmentMerger::kAllDocuments));
  EXPECT_EQ(merger.GetDocumentsWritten(), 0);
  EXPECT_EQ(FilesOf(u"en9"), Names{});
}

// A window of 5 over sources of 3 and 4 live documents takes the first
// whole and 2 of the second; the next window starts at the second source's
// third live document.
TEST_P(SegmentMergerTest, WindowOfFiveOverThreeAndFourLiveDocuments) {
  attributes.Define(u"__url", {});
  std::vector<Ref<Segment>> ones;
  for (int n = 1; n <= 8; ++n) ones.push_back(Write(n, FormatWide(u"word%d shared", n)));
  Ref<Segment> first = MergeAll({ones[0], ones[1], ones[2]}, u"en20");
  Ref<Segment> second = MergeAll({ones[3], ones[4], ones[5], ones[6], ones[7]}, u"en21");
  ASSERT_TRUE(second->DeleteDocument(1));  // live: 0, 2, 3, 4 (urls 4, 6, 7, 8)

  SegmentMerger merger;
  merger.AddSource(first);
  merger.AddSource(second);
  ASSERT_TRUE(merger.Merge(dir, u"en30", 0, 0, 5));
  EXPECT_EQ(merger.GetSourceReached(), 1);
  EXPECT_EQ(merger.GetDocumentReached(), 3);
  EXPECT_EQ(merger.GetDocumentsWritten(), 5);
  EXPECT_EQ(merger.GetKeptFromFirst(), 3);
  Ref<Segment> window = Open(u"en30");
  EXPECT_EQ(Urls(*window), (Names{u"http://h/1", u"http://h/2", u"http://h/3", u"http://h/4", u"http://h/6"}));
  EXPECT_NE(DumpPostings(*dir, u"en30").find("word6 df=1\n  4: 0/2\n"), std::string::npos);
  EXPECT_EQ(DumpPostings(*dir, u"en30").find("word7"), std::string::npos);

  ASSERT_TRUE(merger.Merge(dir, u"en31", merger.GetSourceReached(), merger.GetDocumentReached(), 5));
  EXPECT_EQ(merger.GetDocumentsWritten(), 2);
  EXPECT_EQ(merger.GetSourceReached(), 2);
  Ref<Segment> rest = Open(u"en31");
  EXPECT_EQ(Urls(*rest), (Names{u"http://h/7", u"http://h/8"}));
  EXPECT_NE(DumpPostings(*dir, u"en31").find("shared df=2\n  0: 1/2\n  1: 1/2\n"), std::string::npos);
}

// A term of both sources: the first source's documents, then the second's,
// renumbered; a term only in deleted documents disappears.
TEST_P(SegmentMergerTest, TermInTwoSourcesIsRenumbered) {
  attributes.Define(u"__url", {});
  Ref<Segment> a = MergeAll({Write(1, u"apple pie"), Write(2, u"gone"), Write(3, u"apple apple")}, u"en10");
  Ref<Segment> b = MergeAll({Write(4, u"apple"), Write(5, u"plum")}, u"en11");
  ASSERT_TRUE(a->DeleteDocument(1));
  Ref<Segment> merged = MergeAll({a, b}, u"en12");
  const std::string postings = DumpPostings(*dir, u"en12");
  EXPECT_NE(postings.find("apple df=3\n  0: 0/2\n  1: 0/2 1/2\n  2: 0/2\n"), std::string::npos) << postings;
  EXPECT_EQ(postings.find("gone"), std::string::npos);
  EXPECT_NE(postings.find("plum df=1\n  3: 0/2\n"), std::string::npos);
}

// Twelve documents holding a word, 3 and 7 deleted: ten postings make one
// full skip block and nothing after it.
TEST_P(SegmentMergerTest, TwelvePostingsWithTwoDeletedGiveOneFullBlock) {
  attributes.Define(u"__url", {});
  std::vector<Ref<Segment>> ones;
  for (int n = 0; n < 12; ++n) ones.push_back(Write(n, u"common"));
  Ref<Segment> twelve = MergeAll(ones, u"en20");
  ASSERT_TRUE(twelve->DeleteDocument(3));
  ASSERT_TRUE(twelve->DeleteDocument(7));
  MergeAll({twelve}, u"en21");
  auto dictionary = MakeRef<TermDictionaryReader>(dir, u"en21");
  TermInfo info;
  ASSERT_TRUE(dictionary->FindTerm(u"common", info));
  EXPECT_EQ(info.docFreq, 10);
  // The term's postings end with the block: at the next term's postings,
  // or at the end of the file for the last term.
  Ref<SegmentWordStreamReader> terms = dictionary->GetWordStream(u"common");
  terms->Next();
  const Bytes frq = ReadAllBytes(*dir, u"en21.frq");
  const uint64_t end = terms->end ? frq.size() : terms->Info().frqOffset;
  EXPECT_EQ(HexBytes(ByteVector(frq.begin() + static_cast<ptrdiff_t>(info.frqOffset),
                                frq.begin() + static_cast<ptrdiff_t>(end))),
            "13 09 01 03 03 03 03 03 03 03 03");
}

// A sortable attribute that one source does not list gets -1 in the rows
// of that source's documents; the columns are the union in unit order.
TEST_P(SegmentMergerTest, SortColumnMissingFromASourceHoldsMinusOne) {
  attributes.Define(u"__url", {});
  attributes.Define(u"price", {.type = kAttributeInteger, .sortable = true});
  Ref<Segment> a = Write(1, u"one", {{u"price", u"12"}});
  attributes.Define(u"author", {.type = kAttributeInteger, .sortable = true});
  Ref<Segment> b = Write(2, u"two", {{u"price", u"7"}, {u"author", u"40"}});
  Ref<Segment> merged = MergeAll({a, b}, u"en9");
  const std::string dump = DumpStoredData(*merged);
  EXPECT_NE(dump.find("sort-columns 2\ndoc 0 sentences 2 title 0\n  attribute __url (0) = http://h/1\n"
                      "  attribute price (1) = 12\n  sort author = -1\n  sort price = 12\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("  sort author = 40\n  sort price = 7\n"), std::string::npos) << dump;
}

// A source without any sortable attribute: the merged segment has no sort
// data at all.
TEST_P(SegmentMergerTest, SortDataOnlyWhenEverySourceHasIt) {
  attributes.Define(u"__url", {});
  Ref<Segment> a = Write(1, u"one");
  attributes.Define(u"price", {.type = kAttributeInteger, .sortable = true});
  Ref<Segment> b = Write(2, u"two", {{u"price", u"7"}});
  Ref<Segment> merged = MergeAll({a, b}, u"en9");
  EXPECT_FALSE(merged->GetDocumentIndex()->HasSortData());
  EXPECT_FALSE(dir->OpenCompoundFile(u"en9.ddi")->FileExists(u"sorted_attributes"));
}

// Equal rows merge into one whose count is the number of live documents
// taken, counted during the merge: a count lowered in place for a deletion
// that never reached ".del" (a crash before the flush) does not lower it.
TEST_P(SegmentMergerTest, EqualDimensionRowsCountTheLiveDocumentsTaken) {
  attributes.Define(u"__url", {});
  attributes.Define(u"colour", {.dimension = true});
  Ref<Segment> four = MergeAll({Write(1, u"a", {{u"colour", u"red"}}), Write(2, u"b", {{u"colour", u"blue"}}),
                                Write(3, u"c", {{u"colour", u"red"}}), Write(4, u"d", {{u"colour", u"red"}})},
                               u"en10");
  // Deleted in memory and in the mapped ".dim", never written to ".del".
  ASSERT_TRUE(four->DeleteDocument(0));
  four = nullptr;
  four = Open(u"en10");
  ASSERT_EQ(four->GetNumberOfDocuments(), 4);
  // Row 0 is (red): three documents, its stored count lowered to 2.
  ASSERT_EQ(GetLE32Signed(ReadAllBytes(*dir, u"en10.dim").data() + 4), 2);
  Ref<Segment> more = Write(5, u"e", {{u"colour", u"red"}});
  Ref<Segment> merged = MergeAll({four, more}, u"en11");
  EXPECT_EQ(DumpDimensions(*merged),
            "dimensions 1 rows 2 documents 5\n"
            "doc 0: 1\ndoc 1: 2\ndoc 2: 1\ndoc 3: 1\ndoc 4: 1\n"
            "row 1 count 4\nrow 2 count 1\n");

  // A window counts only the documents it takes.
  SegmentMerger merger;
  merger.AddSource(merged);
  ASSERT_TRUE(merged->DeleteDocument(2));
  ASSERT_TRUE(merger.Merge(dir, u"en12", 0, 1, 2));
  EXPECT_EQ(DumpDimensions(*Open(u"en12")),
            "dimensions 1 rows 2 documents 2\ndoc 0: 2\ndoc 1: 1\nrow 1 count 1\nrow 2 count 1\n");
}

// Documents of a source without dimension data (written before the
// collection had dimensions) carry a row of no values, so ".dmm" covers
// every document; later sources keep their rows.
TEST_P(SegmentMergerTest, SourceWithoutDimensionDataGetsTheEmptyRow) {
  attributes.Define(u"__url", {});
  Ref<Segment> before = Write(1, u"a");
  Ref<Segment> alsoBefore = Write(5, u"e");
  attributes.Define(u"colour", {.dimension = true});
  Ref<Segment> red = Write(2, u"b", {{u"colour", u"red"}});
  Ref<Segment> none = Write(3, u"c");
  ASSERT_FALSE(dir->FileExists(u"en1.dim"));
  Ref<Segment> merged = MergeAll({red, before, none, Write(4, u"d", {{u"colour", u"red"}})}, u"en9");
  EXPECT_EQ(DumpDimensions(*merged),
            "dimensions 1 rows 2 documents 4\n"
            "doc 0: 1\ndoc 1: 0\ndoc 2: 0\ndoc 3: 1\n"
            "row 0 count 2\nrow 1 count 2\n");
  Ref<Segment> first = MergeAll({before, red}, u"en10");
  EXPECT_EQ(DumpDimensions(*first),
            "dimensions 1 rows 2 documents 2\ndoc 0: 0\ndoc 1: 1\nrow 0 count 1\nrow 1 count 1\n");
  // Without any dimension data there are no dimension files.
  MergeAll({before, alsoBefore}, u"en11");
  EXPECT_FALSE(dir->FileExists(u"en11.dim"));
  EXPECT_FALSE(dir->FileExists(u"en11.dmm"));
}

// A source written before the collection gained a dimension keeps the row
// width of its own files; the merged rows have the collection's current
// width, with no value (0) where a source had no column.
TEST_P(SegmentMergerTest, NarrowerSourcesGetNoValueInTheDimensionsTheyLack) {
  attributes.Define(u"__url", {});
  attributes.Define(u"colour", {.dimension = true});
  Ref<Segment> red = Write(1, u"a", {{u"colour", u"red"}});
  Ref<Segment> twoOld =
      MergeAll({Write(2, u"b", {{u"colour", u"blue"}}), Write(3, u"c", {{u"colour", u"red"}})}, u"en10");
  attributes.Define(u"size", {.dimension = true});
  Ref<Segment> wide = Write(4, u"d", {{u"colour", u"red"}, {u"size", u"big"}});
  EXPECT_EQ(DumpDimensions(*twoOld),
            "dimensions 1 rows 2 documents 2\ndoc 0: 2\ndoc 1: 1\nrow 1 count 1\nrow 2 count 1\n");
  EXPECT_EQ(DumpDimensions(*MergeAll({twoOld, wide, red}, u"en11")),
            "dimensions 2 rows 3 documents 4\n"
            "doc 0: 2 0\ndoc 1: 1 0\ndoc 2: 1 3\ndoc 3: 1 0\n"
            "row 1 0 count 2\nrow 1 3 count 1\nrow 2 0 count 1\n");
  // Only narrower sources: the new rows still have the current width.
  EXPECT_EQ(DumpDimensions(*MergeAll({red, twoOld}, u"en12")),
            "dimensions 2 rows 2 documents 3\n"
            "doc 0: 1 0\ndoc 1: 2 0\ndoc 2: 1 0\n"
            "row 1 0 count 2\nrow 2 0 count 1\n");
}

// Stored words and sentence texts are written when any source has them; a
// document from a source without them gets an empty record of its own, not
// another document's.
TEST_P(SegmentMergerTest, DocumentsOfSourcesWithoutWordsOrTextsGetEmptyRecords) {
  attributes.Define(u"__url", {});
  settings.WantRelatedWords = false;
  settings.UsesSentences = false;
  Ref<Segment> bare = Write(1, u"Plain title. Body here.");
  settings.WantRelatedWords = true;
  settings.UsesSentences = true;
  Ref<Segment> full = Write(2, u"Rich title. Body text.");
  Ref<Segment> merged = MergeAll({bare, full}, u"en9");
  const std::string dump = DumpStoredData(*merged);
  EXPECT_NE(dump.find("documents 2 sentences yes stored-words yes"), std::string::npos) << dump;
  EXPECT_NE(dump.find("doc 0 sentences 3 title 0\n  attribute __url (0) = http://h/1\n  text 2: \n  text 3: \n"
                      "  words 1:\n  words 2:\n  words 3:\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("  text 2: Rich title.\n  text 3: Body text.\n  words 1:\n  words 2: rich|Rich +titl|title\n"
                      "  words 3: bodi|Body +text\n"),
            std::string::npos)
      << dump;
}

// A context table when any source has one (a document stored without a
// context keeps 0), fingerprint tables only when every source has them; the
// merged tables find the documents by their new numbers.
TEST_P(SegmentMergerTest, ContextWhenAnySourceHasItAndFingerprintsWhenEveryOneHasThem) {
  attributes.Define(u"__url", {});
  attributes.Define(u"__context", {});
  Ref<Segment> a = Write(1, u"alpha", {{u"__context", u"5"}});
  Ref<Segment> b = Write(2, u"beta", {{u"__context", u"9"}});
  Ref<Segment> merged = MergeAll({b, a}, u"en9");
  ASSERT_TRUE(merged->GetDocumentIndex()->HasContext());
  EXPECT_EQ(merged->GetDocumentIndex()->Context(0), 9);
  EXPECT_EQ(merged->GetDocumentIndex()->Context(1), 5);
  ASSERT_TRUE(merged->HasUrlFingerprints());
  ASSERT_TRUE(merged->HasDocumentFingerprints());
  const std::string fingerprints = DumpFingerprints(*merged);
  EXPECT_EQ(std::count(fingerprints.begin(), fingerprints.end(), '\n'), 6) << fingerprints;

  settings.AllowDuplicateDocuments = true;
  Ref<Segment> c = Write(3, u"gamma");
  Ref<Segment> mixed = MergeAll({c, merged}, u"en10");
  ASSERT_TRUE(mixed->GetDocumentIndex()->HasContext());
  EXPECT_EQ(mixed->GetDocumentIndex()->Context(0), 0);
  EXPECT_EQ(mixed->GetDocumentIndex()->Context(1), 9);
  EXPECT_EQ(mixed->GetDocumentIndex()->Context(2), 5);
  EXPECT_TRUE(mixed->HasUrlFingerprints());
  EXPECT_FALSE(mixed->HasDocumentFingerprints());
  EXPECT_EQ(DumpFingerprints(*mixed).substr(0, 16), "url fingerprints");
}

// The ".frq" header and "version" carry the payload size of the list's
// first source; the index interval of a small merge is 128.
TEST_P(SegmentMergerTest, FormatOfTheNewSegment) {
  attributes.Define(u"__url", {});
  settings.ExtraDataSize = 2;
  std::vector<Ref<Segment>> ones;
  WString words;
  for (int i = 0; i < 130; ++i) words += FormatWide(u"w%d ", 1000 + i);
  ones.push_back(Write(1, words));
  ones.push_back(Write(2, u"short"));
  Ref<Segment> merged = MergeAll(ones, u"en9");
  EXPECT_EQ(merged->GetFormat().payloadSize, 2);
  EXPECT_EQ(merged->GetFormat().version, 8);
  EXPECT_EQ(merged->GetFormat().skipInterval, 10);
  EXPECT_EQ(HexBytes(ReadAllBytes(*dir, u"en9.frq")).substr(0, 17), "00 00 00 08 0A 02");
  EXPECT_EQ(ReadTermCount(*dir->OpenInput(u"en9.id2")), 1);
}

INSTANTIATE_TEST_SUITE_P(, SegmentMergerTest, AllDirectoryKinds(), DirectoryKindName);

// A merge that fails part-way leaves no file of the new name, the
// dimension files included; the sources are untouched.
TEST(SegmentMergerFailureTest, FailureLeavesNoFileOfTheNewName) {
  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  TestAttributeManager attributes;
  attributes.Define(u"__url", {});
  attributes.Define(u"colour", {.dimension = true});
  IndexSettings settings;
  settings.AttributeManager = &attributes;
  for (const WString suffix : {u".ddi", u".drs", u".frq", u".id1", u".dim", u".dmm"}) {
    auto dir = MakeRef<FaultyDirectory>(MakeRef<RAMDirectory>());
    std::vector<Ref<Segment>> sources;
    for (int n = 1; n <= 3; ++n) {
      const WString name = FormatWide(u"en%d", n);
      WriteOneDocumentSegment(*dir, name, {u"text", {{u"__url", name}, {u"colour", u"red"}}}, settings);
      sources.push_back(MakeRef<Segment>(name, dir, &attributes, false));
    }
    const Names before = SortedFileNames(*dir);
    dir->FailAt(Fault::Create, 1, suffix, /*persistent=*/true);
    SegmentMerger merger;
    for (const Ref<Segment>& source : sources) merger.AddSource(source);
    try {
      merger.Merge(dir, u"en9", 0, 0, SegmentMerger::kAllDocuments);
      ADD_FAILURE() << "no error for " << ToUtf8String(suffix);
    } catch (const ServerRuntimeError& e) {
      EXPECT_EQ(e.code, 14);
    }
    EXPECT_EQ(SortedFileNames(*dir), before) << ToUtf8String(suffix);
  }
}

}  // namespace
}  // namespace Toveld
