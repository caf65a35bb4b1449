#include <gtest/gtest.h>

#include "index/segment/DocDataSegmentReader.h"
#include "index/multi/DocDataSegmentsReader.h"
#include "index/segment/Segment.h"
#include "index/format/SegmentFileNames.h"
#include "index/merge/SegmentMerger.h"
#include "index/format/SortedAttributeNames.h"
#include "index/format/StoredTextDecoder.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/CountingDirectory.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/ErrorCodeOf.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestDocumentData.h"

namespace Toveld {
namespace {

using namespace Testing;

// "Sentence 07 xxxx...": `length` units; texts sort by their numbers.
WString SentenceOf(int number, size_t length) {
  WString text = WidenLatin1("Sentence " + std::string(number < 10 ? "0" : "") + std::to_string(number) + " ");
  while (text.size() < length) text.push_back(u'x');
  text.resize(length);
  return text;
}

class StoredDataReaderTest : public DirectoryFixture {
 protected:
  void SetUp() override {
    DirectoryFixture::SetUp();
    attributes.Define(u"title", {.type = kAttributeString});
    attributes.Define(u"size", {.type = kAttributeInteger, .returnedWithResults = true, .sortable = true});
    attributes.Define(u"author", {.type = kAttributeString, .returnedWithResults = true, .sortable = true});
  }

  Ref<Segment> Open(const TestDocumentData& segment, const WString& name = u"en1") {
    WriteTestDocumentData(*dir, name, segment);
    return MakeRef<Segment>(name, dir, &attributes, false);
  }

  TestAttributeManager attributes;
};

TEST_P(StoredDataReaderTest, DocumentIndexLogsItsStepsAtLevelThree) {
  TestDocumentData segment;
  segment.sortedNames = {u"size"};
  segment.documents.push_back({.sentences = {u"One."}, .words = {{{"one", "One"}}}});
  Ref<Segment> opened = Open(segment);
  CapturingLogSink sink;
  {
    LogSinkScope scope(&sink);
    opened->GetDocumentIndex();
  }
  std::vector<std::string> texts;
  for (const CapturingLogSink::Line& line : sink.Lines()) {
    EXPECT_EQ(line.level, 3);
    texts.push_back(line.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Setting up Document Index en1", "Memory Mapping DDX file",
                                             "Opening DIN file", "Memory Mapping SRT file", "SRT file Mapped",
                                             "Opening DSN file", "Opening DRS file", "sort_attribute_map initialized"}));

  // Without sort data, ".dsn" or ".drs".
  TestDocumentData plain;
  plain.withSentences = false;
  plain.withStoredWords = false;
  plain.documents.push_back({});
  Ref<Segment> other = Open(plain, u"en2");
  CapturingLogSink second;
  {
    LogSinkScope scope(&second);
    other->GetDocumentIndex();
  }
  std::vector<std::string> plainTexts;
  for (const CapturingLogSink::Line& line : second.Lines()) plainTexts.push_back(line.text);
  EXPECT_EQ(plainTexts, (std::vector<std::string>{"Setting up Document Index en2", "Memory Mapping DDX file",
                                                  "Opening DIN file", "No sort data for file en2"}));
}

// A search makes a reader of every segment for each of its partitions and
// reads a few documents of a few of them: a reader takes a stream of the
// shared pool for a file only once it reads that file, and gives back all
// it took when it goes.
TEST_P(StoredDataReaderTest, AReaderOpensAStreamOnlyForAFileItReads) {
  TestDocumentData segment;
  segment.attributes = {{u"title", kAttributeString}};
  segment.documents.push_back(
      {.stored = {{1, u"Hello"}}, .sentences = {u"Body."}, .words = {{{"title", "Title"}}, {{"body", "Body"}}}});
  Ref<Segment> opened = Open(segment);
  opened->GetDocumentIndex();
  const int32_t before = InputStreamPool().InUse();
  {
    std::vector<Ref<IDocDataReader>> readers;
    for (int i = 0; i < 8; ++i) readers.push_back(opened->GetDocDataReader());
    EXPECT_EQ(InputStreamPool().InUse(), before);
    EXPECT_EQ(readers[0]->GetDocumentLength(0), 2);
    EXPECT_EQ(InputStreamPool().InUse(), before);

    std::vector<Ref<DocAttribute>> attributes;
    readers[0]->GetAttributes(0, attributes);
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(InputStreamPool().InUse(), before + 1);
    WString passage;
    readers[0]->GetPassageText(0, 0, 0, 100, passage);
    EXPECT_EQ(passage, u"Body.");
    EXPECT_EQ(InputStreamPool().InUse(), before + 2);
    std::vector<WString> words;
    readers[1]->GetSentenceWords(0, 2, words);
    EXPECT_EQ(words, std::vector<WString>{u"Body"});
    EXPECT_EQ(InputStreamPool().InUse(), before + 3);
  }
  EXPECT_EQ(InputStreamPool().InUse(), before);
}

TEST_P(StoredDataReaderTest, AttributesComeBackWithTheirNamesAndTypes) {
  TestDocumentData segment;
  segment.attributes = {{u"title", kAttributeString}, {u"size", kAttributeInteger}};
  segment.documents.push_back({.stored = {{2, u"42"}, {1, u"Hello \U0001F600"}}, .sentences = {u"Body."}});
  segment.documents.push_back({.sentences = {u"Only a body."}});
  Ref<IDocDataReader> reader = Open(segment)->GetDocDataReader();

  std::vector<Ref<DocAttribute>> out;
  reader->GetAttributes(0, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->GetName(), u"size");
  EXPECT_EQ(out[0]->GetValue(), u"42");
  EXPECT_EQ(out[0]->type, kAttributeInteger);
  EXPECT_EQ(out[1]->GetName(), u"title");
  EXPECT_EQ(out[1]->GetValue(), u"Hello \U0001F600");
  EXPECT_EQ(out[1]->type, kAttributeString);

  // A document without stored attributes gives none, and its passage is
  // still found behind the end of its empty record.
  out.clear();
  reader->GetAttributes(1, out);
  EXPECT_TRUE(out.empty());
  WString passage;
  reader->GetPassageText(1, 0, 0, 100, passage);
  EXPECT_EQ(passage, u"Only a body.");

  // Numbers outside the segment give nothing.
  reader->GetAttributes(2, out);
  reader->GetAttributes(-1, out);
  EXPECT_TRUE(out.empty());
}

// A stored attribute number the segment's table does not hold can only come
// from a damaged ".ddi": reading and merging the record say so, naming it.
TEST_P(StoredDataReaderTest, AnAttributeNumberOutsideTheTableIsADamagedFile) {
  TestDocumentData segment;
  segment.attributes = {{u"title", kAttributeString}};
  segment.documents.push_back({.stored = {{2, u"x"}}});
  Ref<Segment> damaged = Open(segment);
  // The catalogue's text of 15 names the file.
  ClearErrorTemplatesForTesting();
  InsertErrorTemplate(15 + 2, u"The file %ls is damaged");
  Ref<IDocDataReader> reader = damaged->GetDocDataReader();
  std::vector<Ref<DocAttribute>> out;
  WString message;
  EXPECT_EQ(ErrorCodeOf([&] { reader->GetAttributes(0, out); }, &message), 15);
  EXPECT_NE(message.find(u"en1.ddi"), WString::npos) << ToUtf8String(message);

  SegmentMerger merger;
  merger.AddSource(damaged);
  message.clear();
  EXPECT_EQ(ErrorCodeOf([&] { merger.Merge(dir, u"en2", 0, 0, SegmentMerger::kAllDocuments); }, &message), 15);
  EXPECT_NE(message.find(u"en1.ddi"), WString::npos) << ToUtf8String(message);
  EXPECT_FALSE(dir->FileExists(u"en2.ddi"));
  ClearErrorTemplatesForTesting();
}

TEST_P(StoredDataReaderTest, PassageTextLimits) {
  TestDocumentData segment;
  // Document 0: three body sentences of 40 units; document 1: five of 30.
  segment.documents.push_back({.sentences = {SentenceOf(1, 40), SentenceOf(2, 40), SentenceOf(3, 40)}});
  TestDocument thirty;
  for (int i = 1; i <= 5; ++i) thirty.sentences.push_back(SentenceOf(i, 30));
  segment.documents.push_back(thirty);
  Ref<IDocDataReader> reader = Open(segment)->GetDocDataReader();

  struct Case {
    const char* what;
    int32_t document, index, minimum, maximum;
    WString expected;
  };
  const WString s = SentenceOf(1, 30) + u" " + SentenceOf(2, 30) + u" " + SentenceOf(3, 30) + u" " + SentenceOf(4, 30);
  const std::vector<Case> cases = {
      {"one sentence", 0, 1, 0, 300, SentenceOf(2, 40)},
      {"cut at the maximum", 0, 0, 0, 10, SentenceOf(1, 40).substr(0, 10)},
      {"last body sentence", 0, 2, 0, 300, SentenceOf(3, 40)},
      {"index B - 1", 0, 3, 0, 300, u""},
      {"index beyond", 0, 7, 0, 300, u""},
      {"negative index", 0, -1, 0, 300, u""},
      {"minimum joins sentences with single spaces", 1, 0, 100, 300, s},
      {"minimum stops at the last sentence", 1, 3, 1000, 300, SentenceOf(4, 30) + u" " + SentenceOf(5, 30)},
      {"each joined sentence is cut at the maximum", 1, 0, 15, 10,
       SentenceOf(1, 30).substr(0, 10) + u" " + SentenceOf(2, 30).substr(0, 10)},
      {"a negative maximum gives nothing", 0, 0, 0, -1, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WString out;
    reader->GetPassageText(c.document, c.index, c.minimum, c.maximum, out);
    EXPECT_EQ(out, c.expected);
  }

  // Text already in the output counts against the maximum.
  WString out = u"12345678";
  reader->GetPassageText(0, 0, 0, 10, out);
  EXPECT_EQ(out, u"12345678Se");
}

TEST_P(StoredDataReaderTest, SentenceTextsDecodeAcrossChunkBoundaries) {
  // Byte 1023 of the text is the first byte of a 3-byte sequence, so the
  // sequence is cut by the first 1024-byte chunk; a non-BMP character (two
  // 3-byte surrogates) and two line feeds follow.
  WString text(1023, u'a');
  text += u"\u20AC\U0001F600 b\n\nc";
  TestDocumentData segment;
  segment.documents.push_back({.sentences = {text, u"Next."}});
  Ref<IDocDataReader> reader = Open(segment)->GetDocDataReader();
  WString out;
  reader->GetPassageText(0, 0, 0, 5000, out);
  EXPECT_EQ(out, text);

  // Every cut of a 3-byte sequence at the chunk boundary.
  for (size_t lead : {1022u, 1023u, 1024u, 1025u}) {
    SCOPED_TRACE(lead);
    WString shifted(lead, u'a');
    shifted += u"\uFFFD\u0800z";
    TestDocumentData one;
    one.documents.push_back({.sentences = {shifted}});
    WString decoded;
    Open(one, u"en" + WidenLatin1(std::to_string(lead)))->GetDocDataReader()->GetPassageText(0, 0, 0, 5000, decoded);
    EXPECT_EQ(decoded, shifted);
  }
}

TEST_P(StoredDataReaderTest, PassageStopsAtABrokenSequenceWithWhatWasDecoded) {
  TestDocumentData segment;
  segment.documents.push_back({.sentences = {u"abcdef", u"ghi"}});
  WriteTestDocumentData(*dir, u"en1", segment);
  // Break the 'd' of the first text (".dsn": 2 Ints, then "abcdefghi").
  Bytes dsn = ReadAllBytes(*dir, u"en1.dsn");
  ASSERT_EQ(dsn.size(), 8u + 9u);
  dsn[8 + 3] = 0xFF;
  WriteAllBytes(*dir, u"en1.dsn", dsn);
  Ref<IDocDataReader> reader = MakeRef<Segment>(u"en1", dir, &attributes, false)->GetDocDataReader();
  WString out;
  reader->GetPassageText(0, 0, 100, 300, out);
  EXPECT_EQ(out, u"abc");
}

TEST_P(StoredDataReaderTest, SortValuesByKey) {
  TestDocumentData segment;
  segment.sortedNames = {u"author", u"size"};
  const int32_t interned = attributes.InternValue(u"bbb");
  attributes.InternValue(u"aaa");
  for (int i = 0; i < 5; ++i) attributes.InternValue(WidenLatin1("value" + std::to_string(i)));
  const int32_t seven = attributes.InternValue(u"ccc");
  ASSERT_EQ(seven, 7);
  segment.documents.push_back({.sortValues = {interned, 1234}});
  segment.documents.push_back({.sortValues = {seven, -5}});
  segment.documents.push_back({.sortValues = {kNoSortValue, kNoSortValue}});
  Ref<IDocDataReader> reader = Open(segment)->GetDocDataReader();

  const uint16_t size = attributes.SortKeyOf(u"size");
  const uint16_t author = attributes.SortKeyOf(u"author");
  ASSERT_EQ(author & 0xFF00, 0x100);
  EXPECT_EQ(reader->GetSortValue(0, size), 1234);
  EXPECT_EQ(reader->GetSortValue(1, size), -5);
  EXPECT_EQ(reader->GetSortValue(2, size), kNoSortValue);
  // Interned values answer their place in the sorted order of all values.
  EXPECT_EQ(reader->GetSortValue(0, author), attributes.GetValueRank(interned));
  EXPECT_EQ(reader->GetSortValue(0, author), 1);  // "aaa" < "bbb"
  EXPECT_EQ(reader->GetSortValue(1, author), attributes.GetValueRank(7));
  EXPECT_EQ(reader->GetSortValue(1, author), 2);  // "aaa" < "bbb" < "ccc"
  // A document without a value stays below every place (not at "aaa"'s).
  EXPECT_EQ(reader->GetSortValue(2, author), kNoSortValue);
  // The stored number itself without the interned mark.
  EXPECT_EQ(reader->GetSortValue(1, author & 0xFF), seven);
  // A key without a column in the segment, and documents outside it.
  EXPECT_EQ(reader->GetSortValue(0, 0x17), 0);
  EXPECT_EQ(reader->GetSortValue(3, size), 0);
  EXPECT_EQ(reader->GetSortValue(-1, size), 0);
}

TEST_P(StoredDataReaderTest, SortKeysAboveTheSegmentsColumnCountStillFindTheirColumn) {
  // The collection has more sort keys than the segment has columns: the
  // key of "size" is 2 while the segment has one column.
  TestAttributeManager wide;
  wide.Define(u"a", {.type = kAttributeInteger, .sortable = true});
  wide.Define(u"b", {.type = kAttributeInteger, .sortable = true});
  wide.Define(u"size", {.type = kAttributeInteger, .sortable = true});
  ASSERT_EQ(wide.SortKeyOf(u"size"), 2);
  TestDocumentData segment;
  segment.sortedNames = {u"size"};
  segment.documents.push_back({.sortValues = {77}});
  WriteTestDocumentData(*dir, u"en1", segment);
  Ref<IDocDataReader> reader = MakeRef<Segment>(u"en1", dir, &wide, false)->GetDocDataReader();
  EXPECT_EQ(reader->GetSortValue(0, 2), 77);
  EXPECT_EQ(reader->GetSortValue(0, 0), 0);
}

TEST_P(StoredDataReaderTest, RecordValuesAndOptionalData) {
  TestDocumentData segment;
  segment.withContext = true;
  segment.documents.push_back({.sentences = {u"a", u"b"}, .titlePositions = 3, .context = -9});
  segment.documents.push_back({.sentenceCount = 1, .titlePositions = 40000, .context = 12});
  Ref<IDocDataReader> reader = Open(segment)->GetDocDataReader();
  EXPECT_EQ(reader->GetDocumentLength(0), 3);
  EXPECT_EQ(reader->GetShortValue(0), 3);
  EXPECT_EQ(reader->GetDocumentLength(1), 1);
  EXPECT_EQ(reader->GetShortValue(1), 32767);
  EXPECT_TRUE(reader->HasContext());
  EXPECT_EQ(reader->GetContext(0), -9);
  EXPECT_EQ(reader->GetContext(1), 12);
  EXPECT_TRUE(reader->HasSentences());
  EXPECT_TRUE(reader->HasStoredWords());

  // Without "context", ".dsn" and with an empty ".drs".
  TestDocumentData bare;
  bare.withSentences = false;
  bare.documents.push_back({.sentences = {u"a"}});
  WriteTestDocumentData(*dir, u"en2", bare);
  WriteAllBytes(*dir, u"en2.drs", {});
  Ref<IDocDataReader> other = MakeRef<Segment>(u"en2", dir, &attributes, false)->GetDocDataReader();
  EXPECT_FALSE(other->HasContext());
  EXPECT_FALSE(other->HasSentences());
  EXPECT_FALSE(other->HasStoredWords());
  EXPECT_EQ(other->GetContext(0), 0);
  WString passage;
  other->GetPassageText(0, 0, 0, 100, passage);
  EXPECT_TRUE(passage.empty());
  std::vector<WString> words;
  other->GetSentenceWords(0, 1, words);
  EXPECT_TRUE(words.empty());
}

// Lengths and title positions come from a table the segment copies out
// of its records once: deleted documents keep theirs, numbers outside the
// segment give 0 (also as a reader's first question), and readers made
// before and after a deletion agree.
TEST_P(StoredDataReaderTest, RecordCountsOfLiveDeletedAndOutsideNumbers) {
  struct Counts {
    int32_t sentences;
    int32_t titlePositions;
  };
  const std::vector<Counts> documents = {{1, 0}, {3, 2}, {32767, 32767}, {0, 5}, {2, 1}};
  TestDocumentData segment;
  for (const Counts& d : documents) {
    segment.documents.push_back({.sentenceCount = d.sentences, .titlePositions = d.titlePositions});
  }
  Ref<Segment> opened = Open(segment);
  Ref<IDocDataReader> first = opened->GetDocDataReader();
  EXPECT_EQ(first->GetDocumentLength(5), 0);
  EXPECT_EQ(first->GetShortValue(-1), 0);
  ASSERT_TRUE(opened->DeleteDocument(1));
  ASSERT_TRUE(opened->DeleteDocument(4));
  Ref<IDocDataReader> second = opened->GetDocDataReader();
  for (IDocDataReader* reader : {first.get(), second.get()}) {
    for (int32_t d = 0; d < static_cast<int32_t>(documents.size()); ++d) {
      EXPECT_EQ(reader->GetDocumentLength(d), documents[static_cast<size_t>(d)].sentences) << d;
      EXPECT_EQ(reader->GetShortValue(d), documents[static_cast<size_t>(d)].titlePositions) << d;
    }
    for (int32_t outside : {-1, INT32_MIN, 5, INT32_MAX}) {
      EXPECT_EQ(reader->GetDocumentLength(outside), 0) << outside;
      EXPECT_EQ(reader->GetShortValue(outside), 0) << outside;
    }
  }
}

TEST_P(StoredDataReaderTest, SentenceWordsAreTheWrittenForms) {
  TestDocumentData segment;
  segment.documents.push_back(
      {.sentences = {u"Berlin and cities."},
       .words = {{{"titl", "Title"}}, {{"berlin", "Berlin"}, {"", ""}, {"citi", "Cities", true}}}});
  Ref<IDocDataReader> reader = Open(segment)->GetDocDataReader();
  std::vector<WString> words;
  reader->GetSentenceWords(0, 2, words);
  EXPECT_EQ(words, (std::vector<WString>{u"Berlin", u"Cities"}));
  words.clear();
  reader->GetSentenceWords(0, 1, words);
  EXPECT_EQ(words, (std::vector<WString>{u"Title"}));
  words.clear();
  reader->GetSentenceWords(0, 3, words);
  reader->GetSentenceWords(0, 0, words);
  EXPECT_TRUE(words.empty());
}

TEST_P(StoredDataReaderTest, SummaryChoosesSentencesOnceInDocumentOrder) {
  // Twenty sentences (the title and 19 body sentences), each with words of
  // its own and a word shared by all: with 10 percent, the first choice and
  // two further ones.
  TestDocument document;
  document.words.push_back({{"titl", "titl"}, {"common", "common"}});
  for (int s = 2; s <= 20; ++s) {
    document.sentences.push_back(SentenceOf(s, 12));
    std::vector<TestWord> words{{"common", "common"}};
    for (int w = 0; w < s % 4 + 1; ++w) words.push_back({"w" + std::to_string(s) + "_" + std::to_string(w), "x"});
    document.words.push_back(words);
  }
  TestDocumentData segment;
  segment.documents.push_back(document);
  Ref<IDocDataReader> reader = Open(segment)->GetDocDataReader();
  std::vector<WString> summary;
  reader->GetSummary(0, 10, summary);
  ASSERT_EQ(summary.size(), 3u);
  for (size_t i = 1; i < summary.size(); ++i) EXPECT_LT(summary[i - 1], summary[i]);

  // Every percentage: never a sentence twice.
  for (int percent : {0, 50, 100, 400}) {
    std::vector<WString> chosen;
    reader->GetSummary(0, percent, chosen);
    std::vector<WString> sorted = chosen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << percent;
  }
}

TEST_P(StoredDataReaderTest, SummaryOfWordsInOneBodySentenceIsThatSentence) {
  TestDocumentData segment;
  segment.documents.push_back({.sentences = {u"First.", u"Second one.", u"Third."},
                               .words = {{}, {}, {{"second", "Second"}, {"one", "one"}}, {}}});
  Ref<IDocDataReader> reader = Open(segment)->GetDocDataReader();
  std::vector<WString> summary;
  reader->GetSummary(0, 100, summary);
  EXPECT_EQ(summary, (std::vector<WString>{u"Second one."}));
}

// Once the segment's stored data is open, a reader opens its streams
// without asking the files anything (no length, no mapping: on disk, no
// system call); it only reads, each of its three streams filling its
// buffer once here.
TEST_P(StoredDataReaderTest, OpeningAReaderAsksTheFilesNothing) {
  constexpr int kReaders = 1000;
  TestDocumentData segment;
  segment.documents.push_back(
      {.sentences = {u"Berlin and cities."}, .words = {{{"titl", "Title"}}, {{"berlin", "Berlin"}, {"citi", "Cities"}}}});
  WriteTestDocumentData(*dir, u"en1", segment);
  auto counting = MakeRef<CountingDirectory>(dir);
  Ref<Segment> opened = MakeRef<Segment>(u"en1", counting, &attributes, false);
  opened->GetDocumentIndex();
  counting->ResetCounts();

  for (int i = 0; i < kReaders; ++i) {
    Ref<IDocDataReader> reader = opened->GetDocDataReader();
    std::vector<WString> words;
    reader->GetSentenceWords(0, 2, words);
    ASSERT_EQ(words, (std::vector<WString>{u"Berlin", u"Cities"}));
    WString passage;
    reader->GetPassageText(0, 0, 0, 100, passage);
    ASSERT_EQ(passage, u"Berlin and cities.");
  }
  EXPECT_EQ(counting->Lengths(), 0);
  EXPECT_EQ(counting->Maps(), 0);
  EXPECT_LE(counting->Reads(), 3 * kReaders);
}

INSTANTIATE_TEST_SUITE_P(, StoredDataReaderTest, AllDirectoryKinds(), DirectoryKindName);

TEST(StoredTextDecoderTest, UnitsChunksAndInvalidBytes) {
  const std::string bytes = ToUtf8String(u"a\u00E9\u20AC\U0001F600\n\n");
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // Surrogates decode one by one, and two line feeds stay two units.
  EXPECT_EQ(DecodeStoredText(data, bytes.size()), u"a\u00E9\u20AC\U0001F600\n\n");

  // A sequence cut at the end is left unconsumed.
  WString out;
  StoredTextDecoding cut = DecodeStoredText(data, 5, 100, out);
  EXPECT_EQ(out, u"a\u00E9");
  EXPECT_EQ(cut.consumed, 3u);
  EXPECT_FALSE(cut.invalid);

  // The room bounds the units.
  out.clear();
  StoredTextDecoding limited = DecodeStoredText(data, bytes.size(), 2, out);
  EXPECT_EQ(out, u"a\u00E9");
  EXPECT_EQ(limited.consumed, 3u);

  // A stray continuation byte, a 4-byte lead and a lead followed by a
  // non-continuation stop the decoding.
  for (const std::string& bad : {std::string("ab\x80z"), std::string("ab\xF0\x9F\x98\x80"), std::string("ab\xE2z\x82")}) {
    out.clear();
    StoredTextDecoding result = DecodeStoredText(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), 100, out);
    EXPECT_TRUE(result.invalid);
    EXPECT_EQ(out, u"ab");
    EXPECT_EQ(result.consumed, 2u);
  }
}

}  // namespace
}  // namespace Toveld
