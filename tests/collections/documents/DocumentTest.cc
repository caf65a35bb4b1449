/*
 * Checks how Document and Document2 store what is added to them and how it is read back. A
 * Document holds text, fields and attributes, and its fingerprint is compared with one rebuilt
 * here from the bytes of the text and of the ordinary attributes, in the order they were added. A
 * Document2 holds words, each with a data record whose length must be set before the first word;
 * repeated words share one stored text, and the pointers handed out must stay valid as more words
 * come. Each test makes its own documents, so none depends on another.
 */
#include "collections/documents/Document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "collections/documents/Document2.h"
#include "runtime/Fingerprint.h"
#include "runtime/Format.h"

namespace Toveld {
namespace {

using DocumentPtr = std::unique_ptr<Document, InterfaceReleaser>;
using Document2Ptr = std::unique_ptr<Document2, InterfaceReleaser>;

// Copies the attributes in stored order, duplicates included, so that one comparison covers names,
// values and order together.
std::vector<std::pair<WString, WString>> Pairs(const InternalDocumentBase& document) {
  std::vector<std::pair<WString, WString>> pairs;
  for (const AttributePair* p = document.AttributesBegin(); p != document.AttributesEnd(); ++p) {
    pairs.emplace_back(p->name, p->value);
  }
  return pairs;
}

// The little-endian bytes of the units: what the fingerprint is defined over.
std::vector<uint8_t> UnitBytes(WStringView s) {
  // The low byte goes first whatever the byte order of the machine: U+00E9 gives E9 00.
  std::vector<uint8_t> bytes;
  for (WChar c : s) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}
uint64_t FingerprintOf(WStringView s) {
  const std::vector<uint8_t> bytes = UnitBytes(s);
  return Fingerprint64OfBytes(bytes.data(), bytes.size());
}

TEST(DocumentTest, NewDocumentsAreEmpty) {
  DocumentPtr text(new Document());
  EXPECT_EQ(text->GetLanguage(), 0);
  EXPECT_EQ(WString(text->GetText()), u"");
  EXPECT_EQ(text->GetTextLength(), 0);
  EXPECT_EQ(text->GetNumberOfFields(), 0);
  EXPECT_FALSE(text->GetFlag());
  EXPECT_EQ(text->AttributesBegin(), text->AttributesEnd());

  DocumentPtr crawled(new Document(u"Some text", 3));
  EXPECT_EQ(WString(crawled->GetText()), u"Some text");
  // The length counts the units of the text without a terminator: nine for "Some text".
  EXPECT_EQ(crawled->GetTextLength(), 9);
  EXPECT_EQ(crawled->GetLanguage(), 3);

  Document2Ptr words(new Document2());
  EXPECT_EQ(words->GetLanguage(), 0);
  EXPECT_EQ(words->GetDataLength(), 0);
  EXPECT_EQ(words->GetNumberOfWords(), 0);
}

// Adding a name that is already there appends another pair instead of replacing the first. Numbers
// and times are kept as signed decimal text, so -5 is read back as "-5".
TEST(DocumentTest, AttributeNamesAreLowerCasedValuesKeptAndDuplicatesKeptInOrder) {
  DocumentPtr document(new Document());
  IDocumentBase& base = *document;
  base.AddStringAttribute(u"Title", u"Mixed Case Value");
  base.AddStringAttribute(u"ÄUTHOR", u"x");  // letters of every script
  base.AddStringAttribute(u"tag", u"first");
  base.AddStringAttribute(u"TAG", u"second");
  base.AddIntegerAttribute(u"Size", 1234);
  base.AddTimeAttribute(u"Modified", -5);
  const std::vector<std::pair<WString, WString>> expected = {
      {u"title", u"Mixed Case Value"}, {u"äuthor", u"x"}, {u"tag", u"first"},
      {u"tag", u"second"},             {u"size", u"1234"}, {u"modified", u"-5"}};
  EXPECT_EQ(Pairs(*document), expected);
}

// Names are lower-cased when added but not when looked up, so a caller must ask for "title" even
// if "Title" was added.
TEST(DocumentTest, GetAttributeComparesTheNameExactlyAndFindsTheFirst) {
  DocumentPtr document(new Document());
  document->AddStringAttribute(u"Title", u"x");
  document->AddStringAttribute(u"tag", u"first");
  document->AddStringAttribute(u"tag", u"second");
  // Starts as null so that the failed lookup below shows that it sets the pointer to an empty
  // string.
  const WChar* value = nullptr;
  EXPECT_FALSE(document->GetAttribute(u"Title", &value));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(WString(value), u"");
  EXPECT_TRUE(document->GetAttribute(u"title", &value));
  EXPECT_EQ(WString(value), u"x");
  EXPECT_TRUE(document->GetAttribute(u"tag", &value));
  EXPECT_EQ(WString(value), u"first");
  // `value` still points to "first" from the lookup before, so the empty result shows that a miss
  // overwrites it.
  EXPECT_FALSE(document->GetAttribute(u"missing", &value));
  EXPECT_EQ(WString(value), u"");
}

TEST(DocumentTest, NullTextsFromPluginsCountAsEmpty) {
  DocumentPtr document(new Document(nullptr, 0));
  // The pair is kept with an empty name and an empty value, not dropped.
  document->AddStringAttribute(nullptr, nullptr);
  document->SetText(nullptr);
  document->AddField(nullptr, 1, 2);
  EXPECT_EQ(Pairs(*document), (std::vector<std::pair<WString, WString>>{{u"", u""}}));
  EXPECT_EQ(WString(document->GetText()), u"");
}

TEST(DocumentTest, FlagAndLanguageAreStoredUnchecked) {
  DocumentPtr document(new Document());
  EXPECT_TRUE(document->SetFlag(true));
  EXPECT_TRUE(document->GetFlag());
  EXPECT_EQ(document->SetLanguage(99), 99);
  EXPECT_EQ(document->GetLanguage(), 99);
}

// Fields come back in the order of the calls, not of their positions: "body" at 4 to 7 stays ahead
// of "head" at 0 to 3.
TEST(DocumentTest, FieldsKeepTheirOrderWithLowerCasedNames) {
  DocumentPtr document(new Document(u"abc def", 0));
  document->AddField(u"Body", 4, 7);
  document->AddField(u"HEAD", 0, 3);
  ASSERT_EQ(document->GetNumberOfFields(), 2);
  const WChar* name;
  int32_t start;
  int32_t end;
  document->GetField(0, &name, &start, &end);
  EXPECT_EQ(WString(name), u"body");
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 7);
  document->GetField(1, &name, &start, &end);
  EXPECT_EQ(WString(name), u"head");
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  // The nearest indexes outside the two fields, one on each side. The outputs still hold the
  // values of "head" before the first of these calls, so they must be reset, not left alone.
  for (int32_t outside : {-1, 2}) {
    document->GetField(outside, &name, &start, &end);
    EXPECT_EQ(WString(name), u"");
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
  }
}

// The value starts from the text's fingerprint; each ordinary attribute then combines its
// lower-cased name and after it its value. "__url" and "__title" take no part.
TEST(DocumentTest, FingerprintCoversTheTextAndTheOrdinaryAttributesInOrder) {
  DocumentPtr document(new Document(u"Body \u00e9t\u00e9", 0));
  document->AddStringAttribute(u"__url", u"http://a/");
  document->AddStringAttribute(u"Author", u"Ann");
  document->AddStringAttribute(u"__title", u"ignored");
  document->AddIntegerAttribute(u"size", 7);

  uint64_t expected = FingerprintOf(u"Body \u00e9t\u00e9");
  expected = Fingerprint64Combine(expected, FingerprintOf(u"author"));
  expected = Fingerprint64Combine(expected, FingerprintOf(u"Ann"));
  expected = Fingerprint64Combine(expected, FingerprintOf(u"size"));
  expected = Fingerprint64Combine(expected, FingerprintOf(u"7"));
  EXPECT_EQ(document->GetFingerprint(), expected);
  // Asked through the base class, the document must give the same value.
  EXPECT_EQ(static_cast<InternalDocumentBase&>(*document).GetFingerprint(), expected);

  // Another URL and no "__title" at all: neither difference may change the fingerprint.
  DocumentPtr otherUrl(new Document(u"Body \u00e9t\u00e9", 0));
  otherUrl->AddStringAttribute(u"__url", u"http://b/");
  otherUrl->AddStringAttribute(u"Author", u"Ann");
  otherUrl->AddIntegerAttribute(u"size", 7);
  EXPECT_EQ(otherUrl->GetFingerprint(), expected);

  // The same two attributes in the other order give a different value, because combining depends
  // on the order.
  DocumentPtr swapped(new Document(u"Body \u00e9t\u00e9", 0));
  swapped->AddIntegerAttribute(u"size", 7);
  swapped->AddStringAttribute(u"Author", u"Ann");
  EXPECT_NE(swapped->GetFingerprint(), expected);

  DocumentPtr bare(new Document(u"Body \u00e9t\u00e9", 0));
  EXPECT_EQ(bare->GetFingerprint(), FingerprintOf(u"Body \u00e9t\u00e9"));
}

// The fingerprint is kept between calls, and follows every change made
// after it was asked for.
TEST(DocumentTest, AFingerprintAskedForFollowsLaterChanges) {
  DocumentPtr document(new Document(u"one", 0));
  EXPECT_EQ(document->GetFingerprint(), FingerprintOf(u"one"));
  // The fingerprint of "one" has already been asked for; a kept value that outlived this call
  // would be returned below.
  document->SetText(u"two");
  EXPECT_EQ(document->GetFingerprint(), FingerprintOf(u"two"));
  document->AddStringAttribute(u"author", u"Ann");
  // An attribute added at the end extends the former value by two combines, first the name, then
  // the value, so `expected` is carried on from step to step.
  uint64_t expected = Fingerprint64Combine(FingerprintOf(u"two"), FingerprintOf(u"author"));
  expected = Fingerprint64Combine(expected, FingerprintOf(u"Ann"));
  EXPECT_EQ(document->GetFingerprint(), expected);
  // A time is fingerprinted by its decimal text, here "7", just as an integer attribute is.
  document->AddTimeAttribute(u"size", 7);
  expected = Fingerprint64Combine(expected, FingerprintOf(u"size"));
  expected = Fingerprint64Combine(expected, FingerprintOf(u"7"));
  EXPECT_EQ(document->GetFingerprint(), expected);
  EXPECT_EQ(document->GetFingerprint(), expected);
}

// The fingerprint stays 0 even with an ordinary attribute and a word, so it cannot tell one such
// document from another.
TEST(Document2Test, HasNoTextAndTheSameFingerprintWhateverItsWords) {
  Document2Ptr document(new Document2());
  document->AddStringAttribute(u"colour", u"red");
  document->AddWord(u"alpha", nullptr);
  EXPECT_EQ(document->GetTextLength(), 0);
  EXPECT_EQ(document->GetFingerprint(), 0u);
  EXPECT_EQ(static_cast<InternalDocumentBase&>(*document).GetFingerprint(), 0u);
}

// The pointers themselves are compared: equal texts share one copy, while the two records of
// "word" must lie apart or the second call would overwrite the first one's data.
TEST(Document2Test, RepeatedWordsShareTheirTextButNotTheirData) {
  Document2Ptr document(new Document2());
  EXPECT_EQ(document->SetDataLength(2), 2);
  const uint8_t first[2] = {1, 2};
  const uint8_t second[2] = {3, 4};
  document->AddWord(u"word", first);
  document->AddWord(u"other", first);
  document->AddWord(u"word", second);
  ASSERT_EQ(document->GetNumberOfWords(), 3);
  const WChar* text0;
  const WChar* text2;
  const uint8_t* data0;
  const uint8_t* data2;
  document->GetWord(0, &text0, &data0);
  document->GetWord(2, &text2, &data2);
  EXPECT_EQ(text0, text2);
  EXPECT_EQ(WString(text0), u"word");
  EXPECT_NE(data0, data2);
  EXPECT_EQ(std::vector<uint8_t>(data0, data0 + 2), std::vector<uint8_t>({1, 2}));
  EXPECT_EQ(std::vector<uint8_t>(data2, data2 + 2), std::vector<uint8_t>({3, 4}));
}

// SetDataLength returns the length in force, not the one asked for: a negative length gives 0, and
// once a word exists 8 is refused and 3 is returned.
TEST(Document2Test, DataLengthCannotChangeOnceWordsExist) {
  Document2Ptr document(new Document2());
  EXPECT_EQ(document->SetDataLength(-1), 0);
  EXPECT_EQ(document->SetDataLength(3), 3);
  document->AddWord(u"a", nullptr);  // null data: zeros
  EXPECT_EQ(document->SetDataLength(8), 3);
  EXPECT_EQ(document->GetDataLength(), 3);
  const WChar* text;
  const uint8_t* data;
  document->GetWord(0, &text, &data);
  EXPECT_EQ(std::vector<uint8_t>(data, data + 3), std::vector<uint8_t>(3, 0));
}

// With no data bytes a valid index still gives a non-null record pointer, so null marks an index
// out of range, as for index 2 below.
TEST(Document2Test, ZeroDataLengthStillGivesEntries) {
  Document2Ptr document(new Document2());
  document->AddWord(u"a", nullptr);
  document->AddWord(u"b", "ignored");
  EXPECT_EQ(document->GetNumberOfWords(), 2);
  const WChar* text;
  const uint8_t* data;
  document->GetWord(1, &text, &data);
  EXPECT_EQ(WString(text), u"b");
  EXPECT_NE(data, nullptr);
  document->GetWord(2, &text, &data);
  EXPECT_EQ(WString(text), u"");
  EXPECT_EQ(data, nullptr);
}

TEST(Document2Test, WordsLongerThanATextBlockAreStoredWhole) {
  Document2Ptr document(new Document2());
  const WString longWord(3000, u'x');
  // One unit less than a block, so that with its terminator the word fills a block exactly.
  const WString blockSized(Document2::kTextBlockUnits - 1, u'y');
  document->AddWord(u"short", nullptr);
  document->AddWord(longWord.c_str(), nullptr);
  document->AddWord(blockSized.c_str(), nullptr);
  // A short word after the long ones shows that storing goes on correctly once they are in.
  document->AddWord(u"after", nullptr);
  const WChar* text;
  const uint8_t* data;
  const std::vector<WString> expected = {u"short", longWord, blockSized, u"after"};
  for (int32_t i = 0; i < 4; ++i) {
    document->GetWord(i, &text, &data);
    EXPECT_EQ(WString(text), expected[i]) << i;
  }
}

// Callers may hold the pointers from GetWord while words are still being added. Each pointer is
// recorded right after its word is added and compared again when the million are in, so storage
// that moved as it grew would be noticed.
TEST(Document2Test, StoredWordsAndDataNeverMoveAcrossAMillionWords) {
  constexpr int32_t kWords = 1000000;
  constexpr int32_t kDataLength = 4;
  Document2Ptr document(new Document2());
  document->SetDataLength(kDataLength);
  std::vector<const WChar*> texts;
  std::vector<const uint8_t*> records;
  texts.reserve(kWords);
  records.reserve(kWords);
  for (int32_t i = 0; i < kWords; ++i) {
    // 50,000 distinct texts, each added 20 times.
    const WString word = FormatWide(u"w%d", i % 50000);
    // The word's own index is its four-byte record, which makes each record different even where
    // the text repeats.
    const uint32_t data = static_cast<uint32_t>(i);
    document->AddWord(word.c_str(), &data);
    const WChar* text;
    const uint8_t* record;
    document->GetWord(i, &text, &record);
    texts.push_back(text);
    records.push_back(record);
  }
  ASSERT_EQ(document->GetNumberOfWords(), kWords);
  for (int32_t i = 0; i < kWords; ++i) {
    const WChar* text;
    const uint8_t* record;
    document->GetWord(i, &text, &record);
    ASSERT_EQ(text, texts[i]) << i;
    ASSERT_EQ(record, records[i]) << i;
    // Word 123456 must point to the text first stored for word 23456.
    ASSERT_EQ(text, texts[i % 50000]) << i;  // one stored copy per text
    uint32_t data;
    // Copied out rather than read through a cast pointer, since a record is plain bytes and need
    // not be aligned for a uint32_t.
    std::memcpy(&data, record, sizeof data);
    ASSERT_EQ(data, static_cast<uint32_t>(i)) << i;
  }
  EXPECT_EQ(WString(texts[123456]), u"w23456");
}

}  // namespace
}  // namespace Toveld
