// The inversion of documents into term occurrences: positions, sentences,
// field markers, attribute terms and occurrence kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "collections/documents/Document.h"
#include "collections/documents/Document2.h"
#include "index/inversion/DocumentWriter.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Utf8.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {
namespace {

using Strings = std::vector<std::string>;
using DocumentPtr = std::unique_ptr<Document, InterfaceReleaser>;
using Document2Ptr = std::unique_ptr<Document2, InterfaceReleaser>;

// "term@position.s<sentence>:<kind in hex>"
std::string Render(const TermOccurrence& o) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "@%d.s%d:%02x", o.position, o.sentence, o.kind);
  return ToUtf8String(o.term) + suffix;
}

// Every occurrence.
Strings Rendered(const DocumentWriter& writer) {
  // Keeps the writer's order, which the tests compare too. The strings own their text, so the
  // writer may be a temporary that ends with the calling expression.
  Strings out;
  for (const TermOccurrence& o : writer.occurrences()) out.push_back(Render(o));
  return out;
}

// This is 0x11 in the rendered form. Lower-case copies (13) and stop words (15) carry further
// bits.
constexpr uint16_t kAsWrittenWord = kOccurrenceAsWritten | kOccurrenceWord;

// The occurrences of exactly these kinds.
Strings Rendered(const DocumentWriter& writer, std::initializer_list<uint16_t> kinds) {
  Strings out;
  for (const TermOccurrence& o : writer.occurrences()) {
    // Compares the whole kind, not single bits, so asking for kAsWrittenWord leaves out the
    // lower-case copy of the same token.
    if (std::find(kinds.begin(), kinds.end(), o.kind) != kinds.end()) out.push_back(Render(o));
  }
  return out;
}

class DocumentInversionTest : public testing::Test {
 protected:
  // Settings keep only a pointer to the manager. Both are members and already built when this body
  // runs, and attributes defined later by a test are seen through it.
  DocumentInversionTest() { settings.AttributeManager = &attributes; }

  // Without a title no attribute is added at all, and the body still begins in sentence 2.
  DocumentPtr TextDocument(const WChar* text, const WChar* title = nullptr) {
    DocumentPtr document(new Document(text, 0));
    if (title) document->AddStringAttribute(u"__title", title);
    return document;
  }
  // Options for a searchable attribute. Untokenized, its whole value becomes one lower-cased term;
  // tokenized, the value is split into words with their variants.
  static TestAttributeManager::Options Indexed(bool tokenized) {
    TestAttributeManager::Options options;
    options.searchable = true;
    options.tokenized = tokenized;
    return options;
  }
  // The text is inverted during construction, so occurrences can be read at once; attribute terms
  // come only with a later AddAttributeTerms. A test that changes the settings calls this again
  // for a new writer.
  std::unique_ptr<DocumentWriter> Invert(Document& document) {
    return std::make_unique<DocumentWriter>(document, document, settings);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  TestAttributeManager attributes;
  IndexSettings settings;
};

TEST_F(DocumentInversionTest, StopWordsTakeNoPositionUnlessIndexed) {
  DocumentPtr document = TextDocument(u"the cat");
  settings.IndexNoiseWords = false;
  EXPECT_EQ(Rendered(*Invert(*document)), Strings({"cat@0.s2:13"}));
  settings.IndexNoiseWords = true;
  // An indexed stop word takes a position of its own and moves "cat" from 0 to 1. Its kind is 15,
  // where an ordinary lower-case word has 13.
  EXPECT_EQ(Rendered(*Invert(*document)), Strings({"the@0.s2:15", "cat@1.s2:13"}));
}

TEST_F(DocumentInversionTest, AStopWordVariantEndsItsTokenAfterTheVariantsBeforeIt) {
  // "It's" gives It's, it's, then the stop word It: the first two stay at
  // position 0, and "cat" takes position 0 as well.
  DocumentPtr document = TextDocument(u"It's cat");
  settings.IndexNoiseWords = false;
  // The stop word also cuts off what would follow it in the token: no "it" appears.
  EXPECT_EQ(Rendered(*Invert(*document)),
            Strings({"It's@0.s2:11", "it's@0.s2:13", "cat@0.s2:13"}));
}

TEST_F(DocumentInversionTest, KindBitsFollowTheVariantType) {
  DocumentPtr document = TextDocument(u"Running John's comp* The");
  // All variants of a token share its position, and the bits add up: 01 for a word, 02 for lower
  // case, 04 for a stop word, 10 for the token as written. So "john" is 01 + 02 = 03, while a stem
  // has no bit set. The default settings index stop words, which is why "The" is present.
  EXPECT_EQ(Rendered(*Invert(*document)), Strings({
                                              "Running@0.s2:11",  // as written
                                              "running@0.s2:13",  // lower-case copy
                                              "run@0.s2:00",      // stem
                                              "John's@1.s2:11",
                                              "john's@1.s2:13",
                                              "John@1.s2:01",  // word form
                                              "john@1.s2:03",
                                              "comp*@2.s2:02",  // wildcard
                                              "comp@2.s2:13",
                                              "The@3.s2:15",  // indexed stop word
                                              "the@3.s2:15",
                                          }));
}

TEST_F(DocumentInversionTest, TitleIsSentenceOneAndTheBodyFollowsFromSentenceTwo) {
  DocumentPtr titled = TextDocument(u"First One. Second One.", u"Big Title");
  auto writer = Invert(*titled);
  // Positions run on from the title into the body, so "First" is at 2, while the sentence number
  // moves from 1 to 2.
  EXPECT_EQ(Rendered(*writer, {kAsWrittenWord}),
            Strings({"Big@0.s1:11", "Title@1.s1:11", "First@2.s2:11", "One@3.s2:11", "Second@4.s3:11",
                     "One@5.s3:11"}));
  EXPECT_EQ(writer->titleLength(), 2);
  // The limit is one past the last sentence used, here 3, and the recorded count is the limit less
  // 1.
  EXPECT_EQ(writer->sentenceLimit(), 4);
  EXPECT_EQ(writer->RecordedSentenceCount(), 3);
  EXPECT_EQ(writer->RecordedTitleLength(), 2);
  // Ranges cover body sentences only; the title has none. Both ends are inclusive offsets into the
  // text: "Second One." starts at 11 and its full stop is at 21.
  ASSERT_EQ(writer->sentenceRanges().size(), 2u);
  EXPECT_EQ(writer->sentenceRanges()[0].first, 0);
  EXPECT_EQ(writer->sentenceRanges()[0].last, 9);
  EXPECT_EQ(writer->sentenceRanges()[1].first, 11);
  EXPECT_EQ(writer->sentenceRanges()[1].last, 21);

  DocumentPtr untitled = TextDocument(u"First One.");
  auto bodyOnly = Invert(*untitled);
  // Sentence 1 stays reserved for a title even when there is none.
  EXPECT_EQ(Rendered(*bodyOnly, {kAsWrittenWord}), Strings({"First@0.s2:11", "One@1.s2:11"}));
  EXPECT_EQ(bodyOnly->titleLength(), 0);
  EXPECT_EQ(bodyOnly->sentenceLimit(), 3);

  DocumentPtr empty = TextDocument(u"");
  auto nothing = Invert(*empty);
  EXPECT_TRUE(nothing->occurrences().empty());
  // With no words the limit stays at 2, the number the body would start with, so the recorded
  // count is 1 and not 0.
  EXPECT_EQ(nothing->sentenceLimit(), 2);
  EXPECT_EQ(nothing->RecordedSentenceCount(), 1);
}

TEST_F(DocumentInversionTest, SentenceRangesAreTrimmedOfWhiteSpace) {
  DocumentPtr document = TextDocument(u"  One two.  \u2029 Three  ");
  auto writer = Invert(*document);
  const auto& ranges = writer->sentenceRanges();
  ASSERT_EQ(ranges.size(), 2u);
  // The paragraph separator at 12 and the spaces around it belong to neither range. The offsets
  // still count from the start of the untrimmed text.
  EXPECT_EQ(ranges[0].first, 2);  // "One two."
  EXPECT_EQ(ranges[0].last, 9);
  EXPECT_EQ(ranges[1].first, 14);  // "Three"
  EXPECT_EQ(ranges[1].last, 18);
}

TEST_F(DocumentInversionTest, TheLastSentenceEndsWithTheTextEvenWithoutABreak) {
  // The CJK tokenizer gives no break on the last bigram before a closing
  // ideographic comma; the sentence still ends, and its words stay in it.
  DocumentPtr document(new Document(u"\u4E2D\u6587\u5B57\u3001", 5));
  auto writer = Invert(*document);
  ASSERT_EQ(writer->sentenceRanges().size(), 1u);
  EXPECT_EQ(writer->sentenceRanges()[0].first, 0);
  // The closing comma at offset 3 belongs to the range although it forms no word.
  EXPECT_EQ(writer->sentenceRanges()[0].last, 3);
  // The same limit as for a text whose only sentence ends in a full stop.
  EXPECT_EQ(writer->sentenceLimit(), 3);
  EXPECT_EQ(writer->RecordedSentenceCount(), 2);
  for (const TermOccurrence& o : writer->occurrences()) EXPECT_EQ(o.sentence, 2) << Render(o);
}

TEST_F(DocumentInversionTest, FieldMarkersSurroundTheirTokens) {
  //                                      0     6    11    17
  DocumentPtr document = TextDocument(u"Alpha Beta Gamma Delta");
  // Added first on purpose of order: markers come out by place in the text, not in the order of
  // the AddField calls. No token reaches offset 30, so this field gets an end marker but no start
  // marker.
  document->AddField(u"Late", 30, 40);    // starts after the last token
  document->AddField(u"F1", 6, 11);       // beta
  document->AddField(u"inside", 12, 25);  // starts at gamma's second unit
  auto writer = Invert(*document);
  // Starts come before ends at one token; the ends left at the end of the
  // text follow the last token's sentence break.
  EXPECT_EQ(Rendered(*writer, {kAsWrittenWord, kOccurrenceFieldMarker}),
            Strings({"Alpha@0.s2:11", " .s.f1@1.s2:08", "Beta@1.s2:11", " .s.inside@2.s2:08", " .e.f1@2.s2:08",
                     "Gamma@2.s2:11", "Delta@3.s2:11", " .e.inside@4.s3:08", " .e.late@4.s3:08"}));
}

TEST_F(DocumentInversionTest, AttributeTermsOfIndexedAttributes) {
  attributes.Define(u"colour", Indexed(false));
  attributes.Define(u"subject", Indexed(true));
  attributes.Define(u"author", TestAttributeManager::Options{});
  attributes.Define(u"__url", Indexed(false));
  // Has the same default options as "author", yet only this one yields a term: the name alone,
  // without the value, in sentence 0.
  attributes.Define(u"__topiclevel2", TestAttributeManager::Options{});
  DocumentPtr document = TextDocument(u"");
  // Defined as "colour": the case of the name does not matter, and the term carries it in lower
  // case.
  document->AddStringAttribute(u"Colour", u"Red Wine");
  document->AddStringAttribute(u"author", u"Ann");        // not indexed
  document->AddStringAttribute(u"undefined", u"value");   // no definition
  document->AddStringAttribute(u"subject", u"Fast Cars");  // "fast" is its own stem
  document->AddStringAttribute(u"__url", u"HTTP://Example.org/A");
  document->AddStringAttribute(u"__topiclevel2", u"7");
  auto writer = Invert(*document);
  // The text is empty, so what follows is attribute terms alone, in the order the attributes were
  // added. Positions start again at 0 for each attribute: "Fast" and "Cars" get 0 and 1, and the
  // URL after them is back at 0. The bit 20 marks an attribute term, so a word is 21 and a stem
  // 20.
  writer->AddAttributeTerms();
  EXPECT_EQ(Rendered(*writer), Strings({
                                   " .a.colour.red wine@0.s1:21",
                                   " .a.subject.Fast@0.s1:31",
                                   " .a.subject.fast@0.s1:33",
                                   " .a.subject.Cars@1.s1:31",
                                   " .a.subject.cars@1.s1:33",
                                   " .a.subject.car@1.s1:20",
                                   " .a.__url.http://example.org/a@0.s1:21",
                                   " .a.__topiclevel2@0.s0:21",
                               }));
}

TEST_F(DocumentInversionTest, TermsAreCutTo511Units) {
  attributes.Define(u"colour", Indexed(false));
  DocumentPtr document = TextDocument(u"");
  const WString longValue(600, u'x');
  document->AddStringAttribute(u"colour", longValue.c_str());
  auto writer = Invert(*document);
  writer->AddAttributeTerms();
  ASSERT_EQ(writer->occurrences().size(), 1u);
  const WStringView term = writer->occurrences()[0].term;
  EXPECT_EQ(term.size(), 511u);
  // The limit covers the prefix as well: " .a.colour." takes 11 units, which leaves 500 of the 600
  // in the value.
  EXPECT_EQ(term, u" .a.colour." + WString(511 - 11, u'x'));
  // A zero unit follows the term's last unit and is not part of the view's length.
  EXPECT_EQ(term.data()[511], 0);
}

// Inverts Document2, which supplies its words one at a time with data bytes attached, in place of
// a running text.
class WordListInversionTest : public DocumentInversionTest {
 protected:
  // Hides the base class's Invert, so tests of this fixture can pass only a Document2 by the plain
  // name.
  std::unique_ptr<DocumentWriter> Invert(Document2& document) {
    return std::make_unique<DocumentWriter>(document, document, settings);
  }
  // A null pointer gives "none", which keeps a missing value apart from data of length 0 or data
  // of zeros.
  static std::string Hex(const uint8_t* data, int32_t length) {
    if (data == nullptr) return "none";
    std::string out;
    char byte[3];
    for (int32_t i = 0; i < length; ++i) {
      std::snprintf(byte, sizeof byte, "%02x", data[i]);
      out += byte;
    }
    return out;
  }
};

TEST_F(WordListInversionTest, WordsFollowTheTitleAndCarryTheirData) {
  Document2Ptr document(new Document2());
  document->AddStringAttribute(u"__title", u"Heading");
  // AddWord receives a bare pointer, so the length of a word's data is set here, before the first
  // word.
  document->SetDataLength(2);
  const uint8_t data[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  document->AddWord(u"Alpha", data[0]);
  document->AddWord(u"the", data[1]);  // a stop word: no position
  document->AddWord(u"--", data[2]);   // no token at all
  document->AddWord(u"Beta", data[3]);
  settings.IndexNoiseWords = false;
  settings.ExtraDataSize = 2;
  auto writer = Invert(*document);
  EXPECT_EQ(writer->titleLength(), 1);
  // Differs from running text: the words stand in sentence 2, but the limit stays at 2, where a
  // text of one sentence gives 3.
  EXPECT_EQ(writer->sentenceLimit(), 2);
  EXPECT_EQ(writer->RecordedSentenceCount(), 1);
  Strings rendered;
  for (const TermOccurrence& o : writer->occurrences()) {
    // Title words come from an attribute and have no data. Skipped words take their data with
    // them: "Beta" gets position 2 and its own 0708, not the bytes of "the" or "--".
    if (o.kind == kAsWrittenWord) rendered.push_back(Render(o) + "+" + Hex(o.extraData, 2));
  }
  EXPECT_EQ(rendered, Strings({"Heading@0.s1:11+none", "Alpha@1.s2:11+0102", "Beta@2.s2:11+0708"}));
}

TEST_F(WordListInversionTest, ShortWordDataIsZeroFilledToTheExtraDataSize) {
  Document2Ptr document(new Document2());
  document->SetDataLength(2);
  const uint8_t data[2][2] = {{0xAA, 0xBB}, {0xCC, 0xDD}};
  document->AddWord(u"one", data[0]);
  document->AddWord(u"two", data[1]);
  // ExtraDataSize fixes how many bytes an occurrence carries, whatever the document's data length
  // of 2: at 5 three zeros are added, at 1 the second byte is dropped, at 0 the pointer is null.
  const struct {
    int32_t extraDataSize;
    Strings expected;
  } cases[] = {
      {5, {"aabb000000", "ccdd000000"}},
      {2, {"aabb", "ccdd"}},
      {1, {"aa", "cc"}},
      {0, {"none", "none"}},
  };
  for (const auto& c : cases) {
    settings.ExtraDataSize = c.extraDataSize;
    auto writer = Invert(*document);
    Strings rendered;
    for (const TermOccurrence& o : writer->occurrences()) {
      // Tests the bit, not the whole kind: "one" and "two" are already in lower case, so their
      // single as-written form also has the lower-case bit and would not equal kAsWrittenWord.
      if (o.kind & kOccurrenceAsWritten) rendered.push_back(Hex(o.extraData, c.extraDataSize));
    }
    EXPECT_EQ(rendered, c.expected) << c.extraDataSize;
  }
}

}  // namespace
}  // namespace Toveld
