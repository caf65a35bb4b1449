// The one-document segment: its files, the sub-files of ".ddi" and their
// order, and the records the writer puts in each.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collections/documents/Document.h"
#include "collections/documents/Document2.h"
#include "index/inversion/DocumentWriter.h"
#include "index/format/LittleEndian.h"
#include "index/format/PostingsDecoder.h"
#include "index/format/SegmentFormat.h"
#include "index/segment/SegmentReader.h"
#include "index/format/TermEntryDecoder.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Fingerprint.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/DocumentFilters.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TestAttributeManager.h"
#include "tests/support/TestSystem.h"

namespace Toveld {
namespace {

using DocumentPtr = std::unique_ptr<Document, InterfaceReleaser>;
using Document2Ptr = std::unique_ptr<Document2, InterfaceReleaser>;
using Names = std::vector<WString>;
using Options = TestAttributeManager::Options;

// Indexes one document at a time into an in-memory directory and checks the segment that comes
// out, either as raw bytes or decoded back into terms and occurrences. A test first defines
// attributes and settings on the fixture, then builds a document, writes it through Index or
// Write, and reads it back with helpers that use the same directory member. Each segment takes the
// name below, so a test that needs a fresh result replaces the directory before it writes again.
constexpr WStringView kSegment = u"en7";

ByteVector Hex(const std::string& hex) { return ParseHex(hex); }
ByteVector operator+(ByteVector a, const ByteVector& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
ByteVector Latin1Bytes(std::string_view text) { return ByteVector(text.begin(), text.end()); }

// The sub-file names of a compound file in the order of their bytes.
Names SubFilesInOrder(Directory& directory, const WString& name) {
  const Bytes bytes = ReadAllBytes(directory, name);
  uint64_t directoryOffset = 0;
  // The first eight bytes hold the offset of the name directory, low byte first, so the loop
  // starts at byte 7 and shifts down to byte 0. A file shorter than eight bytes makes at() throw.
  for (int i = 7; i >= 0; --i) directoryOffset = (directoryOffset << 8) | bytes.at(static_cast<size_t>(i));
  Ref<InputStream> in = StreamOver(ByteVector(bytes.begin() + static_cast<ptrdiff_t>(directoryOffset), bytes.end()));
  // The entries need not be listed in the order of their data, so the map sorts them by offset. It
  // keeps one name per offset, so the result is complete only when no two sub-files start at the
  // same place.
  std::map<uint64_t, WString> byOffset;
  const uint32_t count = in->ReadVInt();
  for (uint32_t i = 0; i < count; ++i) {
    WString subFile;
    in->ReadString(subFile);
    const uint64_t offset = in->ReadVLong();
    // The second VLong of an entry is not used here, but it must be read to reach the next name.
    in->ReadVLong();
    byOffset.emplace(offset, std::move(subFile));
  }
  Names names;
  for (auto& [offset, subFile] : byOffset) names.push_back(subFile);
  return names;
}

// Holds what a write needs and the helpers that read the result back. The settings point at the
// attribute manager and the system of the same fixture, so a test changes those members in place.
// Members are destroyed in reverse order, so the settings go before the objects they point to.
class OneDocumentSegmentTest : public testing::Test {
 protected:
  OneDocumentSegmentTest() {
    settings.AttributeManager = &attributes;
    settings.System = &system;
  }

  // The default options already return the attribute with results; the other option helpers start
  // from the same defaults and add to them.
  static Options Returned() { return Options{}; }
  static Options Indexed(bool tokenized = false) {
    Options o;
    o.searchable = true;
    o.tokenized = tokenized;
    return o;
  }
  static Options Sortable(int32_t type) {
    Options o;
    o.sortable = true;
    o.type = type;
    return o;
  }
  static Options Dimension(bool tokenized = false) {
    Options o;
    o.dimension = true;
    o.tokenized = tokenized;
    return o;
  }

  DocumentPtr TextDocument(const WChar* text) { return DocumentPtr(new Document(text, 0)); }
  // Takes the base that both document kinds share, so text documents and word lists go through the
  // same call. The directory is looked up at each call, so replacing the member redirects the next
  // write.
  void Index(InternalDocumentBase& document) { document.IndexDocument(directory, WString(kSegment), &settings); }
  // Writes through a writer the test keeps, to look at its terms afterwards.
  std::unique_ptr<DocumentWriter> Write(Document& document) {
    auto writer = std::make_unique<DocumentWriter>(document, document, settings);
    writer->Write(*directory, WString(kSegment));
    return writer;
  }

  // Sorted by name, so that expected lists do not depend on the order in which the directory lists
  // its files.
  Names Files() {
    Names names;
    directory->List(names);
    std::sort(names.begin(), names.end());
    return names;
  }
  ByteVector FileBytes(WStringView extension) {
    return ReadAllBytes(*directory, WString(kSegment) + WString(extension));
  }
  ByteVector SubFile(const WString& name) {
    Ref<File> file = directory->OpenCompoundFile(WString(kSegment) + u".ddi")->OpenFile(name);
    ByteVector bytes(static_cast<size_t>(file->Length()));
    // An empty sub-file skips the read, since an empty vector may have no buffer to pass.
    if (!bytes.empty()) file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    return bytes;
  }
  bool HasSubFile(const WString& name) {
    return directory->OpenCompoundFile(WString(kSegment) + u".ddi")->FileExists(name);
  }
  Names SubFiles() { return SubFilesInOrder(*directory, WString(kSegment) + u".ddi"); }
  // Takes the terms from the writer's own occurrences, in the order it holds them after the write.
  // A term with several occurrences appears once for each of them.
  static std::vector<std::string> Terms(const DocumentWriter& writer, WStringView prefix) {
    std::vector<std::string> terms;
    for (const TermOccurrence& o : writer.occurrences()) {
      if (o.term.starts_with(prefix)) terms.push_back(ToUtf8String(o.term));
    }
    return terms;
  }

  // Every term of the dictionary with its occurrences, each
  // "position.sentence" and, with a payload, ":" and its bytes in hex.
  std::map<std::string, std::vector<std::string>> Postings() {
    const WString name(kSegment);
    Ref<InputStream> frqHeader = directory->OpenInput(name + u".frq");
    // The format from the head of ".frq" tells the decoder below how to read the postings. This
    // stream serves the header alone; each term opens streams of its own.
    const SegmentFormat format = ReadFrqHeader(*frqHeader);
    Ref<InputStream> dictionaryInput = directory->OpenInput(name + u".id1");
    // The count stands before the entries on the same stream, so it must be read before the entry
    // decoder takes the stream over.
    const int32_t count = ReadTermCount(*dictionaryInput);
    TermEntryDecoder dictionary(dictionaryInput, false);
    std::map<std::string, std::vector<std::string>> postings;
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_TRUE(dictionary.Next());
      // With a single document in the segment, a term can occur in one document at most.
      EXPECT_EQ(dictionary.Info().docFreq, 1);
      PostingsDecoder decoder(directory->OpenInput(name + u".frq"), directory->OpenInput(name + u".prx"),
                              dictionary.Info(), format, 1);
      // The entry is made before any posting is read, so a term without occurrences would still
      // show up, with an empty list.
      std::vector<std::string>& occurrences = postings[dictionary.TermBytes()];
      while (decoder.NextPosting()) {
        EXPECT_EQ(decoder.Document(), 0);
        while (decoder.NextOccurrence()) {
          std::string text = std::to_string(decoder.Position()) + "." + std::to_string(decoder.Sentence());
          if (!decoder.Payload().empty()) text.append(":").append(HexBytes(decoder.Payload()));
          occurrences.push_back(text);
        }
      }
    }
    // The stored count and the entries must agree: after that many entries the dictionary has to
    // be at its end.
    EXPECT_FALSE(dictionary.Next());
    return postings;
  }

  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  TestAttributeManager attributes;
  Testing::TestSystem system;
  IndexSettings settings;
  Ref<Directory> directory = MakeRef<RAMDirectory>();
};

// Turns on each optional part at once: a sortable attribute for "sort_data", a dimension for
// ".dim" and ".dmm", and "__context" for the sub-file "context". The sub-files are compared in the
// order of their data, the files by name.
TEST_F(OneDocumentSegmentTest, WritesEveryFileAndTheSubFilesInTheirOrder) {
  attributes.Define(u"__url", Indexed());
  attributes.Define(u"__inserted", Sortable(kAttributeTime));
  attributes.Define(u"colour", Dimension());
  attributes.Define(u"__context", Returned());
  settings.ExtraDataSize = 2;
  DocumentPtr document = TextDocument(u"Some text.");
  document->AddStringAttribute(u"__url", u"http://example.org/");
  document->AddStringAttribute(u"__context", u"12");
  document->AddStringAttribute(u"colour", u"red");
  Index(*document);
  EXPECT_EQ(Files(), Names({u"en7.ddi", u"en7.dim", u"en7.dmm", u"en7.drs", u"en7.dsn", u"en7.frq", u"en7.id1",
                            u"en7.id2", u"en7.prx"}));
  EXPECT_EQ(SubFiles(), Names({u"version", u"document_index", u"attributes", u"sorted_attributes", u"context",
                               u"document_fingerprints", u"url_fingerprints", u"document_data", u"sort_data"}));
  // Four Ints, high byte first: 8, 1, 10 and 2. The value 8 is the format version, and 2 equals
  // the ExtraDataSize set above.
  EXPECT_EQ(HexBytes(SubFile(u"version")), "00 00 00 08 00 00 00 01 00 00 00 0A 00 00 00 02");
  // The attribute text "12" is stored as a number in four bytes, low byte first, unlike the Ints
  // of "version".
  EXPECT_EQ(HexBytes(SubFile(u"context")), "0C 00 00 00");
  // Six bytes take 17 characters in this hex form, two digits each and five spaces. They repeat 8,
  // 10 and 2 from "version", here as one Int and two single bytes.
  EXPECT_EQ(HexBytes(FileBytes(u".frq")).substr(0, 17), "00 00 00 08 0A 02");
}

// The counterpart of the test above. Without sentences and related words there is no ".dsn" or
// ".drs", without dimensions no ".dim" or ".dmm", and when duplicates are allowed the content
// fingerprint is left out while the one of the URL stays.
TEST_F(OneDocumentSegmentTest, OptionalFilesAndSubFilesFollowTheSettings) {
  settings.WantRelatedWords = false;
  settings.UsesSentences = false;
  settings.AllowDuplicateDocuments = true;
  DocumentPtr document = TextDocument(u"Some text.");
  Index(*document);
  EXPECT_EQ(Files(), Names({u"en7.ddi", u"en7.frq", u"en7.id1", u"en7.id2", u"en7.prx"}));
  // No sortable attribute: n = 0 and no "sort_data"; no "__context".
  EXPECT_EQ(SubFiles(), Names({u"version", u"document_index", u"attributes", u"sorted_attributes",
                               u"url_fingerprints", u"document_data"}));
  EXPECT_EQ(HexBytes(SubFile(u"sorted_attributes")), "00");
  EXPECT_FALSE(HasSubFile(u"document_fingerprints"));
  EXPECT_FALSE(HasSubFile(u"sort_data"));
}

TEST_F(OneDocumentSegmentTest, ThreeBodySentencesGiveTheirTextsAndStoredWords) {
  DocumentPtr document = TextDocument(u"Berlin walked. Cats and dogs. Rome.");
  Index(*document);
  // B = 4 (title + 3), D = 0.
  EXPECT_EQ(HexBytes(SubFile(u"document_index")), "00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00 00 00");
  // Each Int is the offset where a sentence ends, counted from the start of the file. The header
  // takes 12 bytes, so the 14 bytes of "Berlin walked." end at 26 (1A), the next 14 at 40 (28) and
  // the 5 of "Rome." at 45 (2D).
  EXPECT_EQ(FileBytes(u".dsn"),
            Hex("00 00 00 1A 00 00 00 28 00 00 00 2D") + Latin1Bytes("Berlin walked.Cats and dogs.Rome."));
  // Five Ints: sentence 1 (no title) and 2 start after the header.
  const ByteVector expected = Hex(
      "00 00 00 14  00 00 00 14  00 00 00 26  00 00 00 35  00 00 00 3C"
      // Berlin (key berlin, after the break), walked (key walk, continuing)
      "31 62 65 72 6C 69 6E 0D 00   25 77 61 6C 6B 08 02 65 64"
      // Cats (key cat, capital), the marker "and", dogs (key dog)
      "19 63 61 74 07 01 73   04   1D 64 6F 67 06 01 73"
      // Rome (key rome)
      "21 72 6F 6D 65 09 00");
  // There are B + 1 Ints, and the last one, 60 (3C), is the length of the file. A word starts with
  // its key length times 8 plus flags: 31 is 6 * 8 + 1, and 25 is 4 * 8 + 5, where the added 4
  // marks a word that continues the run. After the key comes the length shared with the written
  // form, doubled, plus 1 for a capital, then the rest: walked gives 08 (4 shared), 02 and "ed".
  EXPECT_EQ(HexBytes(FileBytes(u".drs")), HexBytes(expected));
}

// A word is indexed as written, lower-cased and by its stem, all at one position, and equal forms
// collapse: "sleep" gives one term, "Cats" three. The title is sentence 1 and takes position 0, so
// the body starts at position 1 in sentence 2. The URL term is lower-cased and carries sentence 1,
// the language term sentence 0.
TEST_F(OneDocumentSegmentTest, PostingsHoldEveryTermWithItsPositionsAndSentences) {
  attributes.Define(u"__url", Indexed());
  DocumentPtr document = TextDocument(u"Cats sleep. Cats eat.");
  document->AddStringAttribute(u"__title", u"Cats");
  document->AddStringAttribute(u"__url", u"HTTP://X/");
  Index(*document);
  const std::map<std::string, std::vector<std::string>> expected = {
      {" .a.__url.http://x/", {"0.1"}},
      {" .l.0", {"0.0"}},  // the document's language
      {"Cats", {"0.1", "1.2", "3.3"}},
      {"cat", {"0.1", "1.2", "3.3"}},
      {"cats", {"0.1", "1.2", "3.3"}},
      {"eat", {"4.3"}},
      {"sleep", {"2.2"}},
  };
  EXPECT_EQ(Postings(), expected);
  // Title: one position, B = 3.
  EXPECT_EQ(HexBytes(SubFile(u"document_index")), "00 00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 00 00 01");
}

// Reads the segment through the reader that searches use instead of the bare decoders. The word
// added as "Bank" is found as "bank", and each occurrence of "river" must return the two bytes
// given with that very word, not those of its neighbour.
TEST_F(OneDocumentSegmentTest, TheSegmentReaderFindsTheTermsWithTheirPayloads) {
  settings.ExtraDataSize = 2;
  Document2Ptr document(new Document2());
  document->SetDataLength(2);
  const uint8_t data[3][2] = {{1, 2}, {3, 4}, {5, 6}};
  document->AddWord(u"river", data[0]);
  document->AddWord(u"Bank", data[1]);
  document->AddWord(u"river", data[2]);
  Index(*document);
  Ref<SegmentReader> reader = MakeRef<SegmentReader>(directory, WString(kSegment), 1);
  EXPECT_EQ(reader->GetDocFreq(u"river"), 1);
  EXPECT_EQ(reader->GetDocFreq(u"bank"), 1);
  EXPECT_EQ(reader->GetDocFreq(u"boat"), 0);
  Ref<WordPosStreamReader> river = reader->GetWordPosStream(u"river", MakeRef<Testing::RefusingFilter>());
  ASSERT_FALSE(river->end);
  EXPECT_EQ(river->Doc(), 0);
  EXPECT_EQ(river->Freq(), 2);
  std::vector<std::string> occurrences;
  // The stream already stands on its first occurrence when it is opened, so the loop reads before
  // it advances.
  do {
    const uint8_t* payload = river->Payload();
    occurrences.push_back(std::to_string(river->Position()) + "." + std::to_string(river->Sentence()) + ":" +
                          HexBytes(ByteVector(payload, payload + 2)));
  } while (river->NextPosition());
  EXPECT_EQ(occurrences, (std::vector<std::string>{"0.2:01 02", "2.2:05 06"}));
}

// An attribute is stored if it is defined and returned with results, so "hidden" and "unknown"
// leave no trace. "Author" finds the definition "author", which shows that the case of a name does
// not matter here.
TEST_F(OneDocumentSegmentTest, DocumentDataStoresTheReturnedAttributes) {
  attributes.Define(u"__url", Indexed());  // returned with results
  attributes.Define(u"author", Returned());
  Options hidden;
  hidden.returnedWithResults = false;
  hidden.searchable = true;
  attributes.Define(u"hidden", hidden);
  DocumentPtr document = TextDocument(u"");
  document->AddStringAttribute(u"Author", u"Ann");
  document->AddStringAttribute(u"hidden", u"h");
  document->AddStringAttribute(u"unknown", u"u");
  document->AddStringAttribute(u"__url", u"http://x/é");
  document->AddStringAttribute(u"author", u"Bob");
  Index(*document);
  // The table lists __url (1) and author (2); the pairs keep the
  // document's order; then VInt 0 and the VLong ".dsn" offset 0.
  EXPECT_EQ(HexBytes(SubFile(u"attributes")), HexBytes(Hex("FC FF FF FF 0F 02") + Latin1Bytes("__url") +
                                                       Hex("00 00") + Latin1Bytes("author") + Hex("00 00")));
  // Each pair is the attribute's number in the table and its value in UTF-8, ended by a zero byte.
  // Both values of "author" are kept, as 02 "Ann" and 02 "Bob", with the URL between them.
  EXPECT_EQ(HexBytes(SubFile(u"document_data")),
            HexBytes(Hex("02") + Latin1Bytes("Ann") + Hex("00 01") + Latin1Bytes("http://x/") +
                     Hex("C3 A9 00 02") + Latin1Bytes("Bob") + Hex("00 00 00")));
}

// Neither attribute is defined in this test, so the fingerprint of the URL comes from the document
// itself and not from a defined attribute.
TEST_F(OneDocumentSegmentTest, FingerprintsOfTheContentAndTheUrl) {
  DocumentPtr document = TextDocument(u"Same text");
  document->AddStringAttribute(u"__url", u"http://a/");
  document->AddStringAttribute(u"colour", u"red");
  Index(*document);
  ByteVector content(8);
  PutLE64(content.data(), document->GetFingerprint());
  EXPECT_EQ(SubFile(u"document_fingerprints"), content + Hex("00 00 00 00"));
  const WString url = u"http://a/";
  ByteVector urlPrint(8);
  // The fingerprint covers the UTF-16 units, two bytes each, so the nine characters of this URL
  // count as 18 bytes.
  PutLE64(urlPrint.data(), Fingerprint64OfBytes(url.data(), 2 * url.size()));
  EXPECT_EQ(SubFile(u"url_fingerprints"), urlPrint + Hex("00 00 00 00"));

  // Without "__url" the fingerprint is taken over no bytes.
  directory = MakeRef<RAMDirectory>();
  DocumentPtr anonymous = TextDocument(u"Same text");
  Index(*anonymous);
  PutLE64(urlPrint.data(), Fingerprint64OfBytes("", 0));
  EXPECT_EQ(SubFile(u"url_fingerprints"), urlPrint + Hex("00 00 00 00"));
}

TEST_F(OneDocumentSegmentTest, SortKeysFollowTheSortedAttributes) {
  attributes.Define(u"city", Sortable(kAttributeString));
  attributes.Define(u"size", Sortable(kAttributeInteger));
  attributes.Define(u"__inserted", Sortable(kAttributeTime));
  attributes.Define(u"missing", Sortable(kAttributeInteger));
  // Interned first so that "Bern" has a value to sort behind. Without it the rank checked below
  // would be 0 and would prove little.
  const int32_t earlier = attributes.InternValue(u"Amsterdam");
  DocumentPtr document = TextDocument(u"");
  document->AddStringAttribute(u"city", u"Zurich");
  document->AddIntegerAttribute(u"size", -42);
  document->AddStringAttribute(u"__inserted", u"5");
  document->AddStringAttribute(u"city", u"Bern");  // the last value wins
  system.now = 1'234'567'890;
  Index(*document);
  EXPECT_EQ(HexBytes(SubFile(u"sorted_attributes")),
            HexBytes(Hex("04") + Latin1Bytes("city") + Hex("00") + Latin1Bytes("size") + Hex("00") +
                     Latin1Bytes("__inserted") + Hex("00") + Latin1Bytes("missing") + Hex("00")));
  const ByteVector keys = SubFile(u"sort_data");
  // Four sortable attributes give four keys of four bytes each, in the order of their definitions.
  ASSERT_EQ(keys.size(), 16u);
  const int32_t bern = GetLE32Signed(&keys[0]);
  EXPECT_NE(bern, earlier);
  EXPECT_EQ(attributes.UseCount(bern), 1);
  EXPECT_EQ(attributes.GetValueRank(bern), 1);  // Amsterdam, Bern
  EXPECT_EQ(GetLE32Signed(&keys[4]), -42);
  EXPECT_EQ(GetLE32Signed(&keys[8]), 1'234'567'890);  // the time of writing, not 5
  // A document without a value for a sortable attribute gets the key -1.
  EXPECT_EQ(GetLE32Signed(&keys[12]), -1);
  // Only the value that became the key was interned.
  EXPECT_EQ(attributes.UseCount(earlier), 1);
  // Values are numbered as they are interned. Had the write interned the earlier value "Zurich"
  // too, it would have been numbered before "Bern"; getting the next number shows that it is new.
  // This check interns the value itself, so it has to come last.
  EXPECT_EQ(attributes.InternValue(u"Zurich"), bern + 1);
}

TEST_F(OneDocumentSegmentTest, DimensionRowOfOneValueAndNone) {
  attributes.Define(u"colour", Dimension());
  attributes.Define(u"shape", Dimension());
  // Two values take the numbers 1 and 2 beforehand, so the document's own value becomes 3 and
  // cannot be mistaken for a column or a count.
  attributes.InternNumberedValue(1, u"green");
  attributes.InternNumberedValue(1, u"blue");
  DocumentPtr document = TextDocument(u"");
  document->AddStringAttribute(u"colour", u"Red");
  Index(*document);
  // One Int per dimension, low byte first: 3 for colour, and 0 for shape, which has no value in
  // this document. A further Int, 1, closes the row.
  EXPECT_EQ(HexBytes(FileBytes(u".dim")), "03 00 00 00 00 00 00 00 01 00 00 00");
  EXPECT_EQ(HexBytes(FileBytes(u".dmm")), "00 00 00 00");
  // Numbered as written, searchable lower-cased.
  EXPECT_EQ(attributes.GetNumberedValueEntry(3).text, u"Red");
  // The term of a dimension value carries sentence 0, unlike the terms of plain searchable
  // attributes, which carry sentence 1.
  EXPECT_EQ(Postings(), (std::map<std::string, std::vector<std::string>>{{" .a.dim.colour.red", {"0.0"}},
                                                                         {" .l.0", {"0.0"}}}));
}

TEST_F(OneDocumentSegmentTest, SeveralValuesOfADimensionBecomeAnIdList) {
  attributes.Define(u"colour", Dimension());
  DocumentPtr document = TextDocument(u"");
  for (const WChar* value : {u"red", u"blue", u"red", u"green"}) document->AddStringAttribute(u"colour", value);
  Index(*document);
  const ByteVector row = FileBytes(u".dim");
  ASSERT_EQ(row.size(), 8u);
  const int32_t list = GetLE32Signed(row.data());
  // A negative number in the row stands for a list of values instead of a single one. This must
  // hold before the list is looked up and dereferenced.
  ASSERT_LT(list, 0);
  ASSERT_TRUE(attributes.GetIdList(list));
  // The values are numbered 1 to 3 in the order they were added, and the second "red" adds nothing
  // to the list.
  EXPECT_EQ(*attributes.GetIdList(list), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(GetLE32Signed(row.data() + 4), 1);
}

// Blanks before a piece are dropped and blanks after it are kept: " b" becomes "b", but "Y z "
// stays. The empty piece between two commas counts as a value, while the blank rest after the last
// comma does not; otherwise the empty value would be numbered before "x". An untokenized value
// keeps its comma.
TEST_F(OneDocumentSegmentTest, TokenizedDimensionValuesAreCutAtCommas) {
  attributes.Define(u"tags", Dimension(true));
  attributes.Define(u"label", Dimension(false));
  DocumentPtr document = TextDocument(u"");
  document->AddStringAttribute(u"tags", u"A, b,  ");
  document->AddStringAttribute(u"tags", u"x,,Y z ");
  document->AddStringAttribute(u"label", u"Red, Wine");
  auto writer = Write(*document);
  EXPECT_EQ(Terms(*writer, u" .a.dim."),
            (std::vector<std::string>{" .a.dim.label.red, wine", " .a.dim.tags.", " .a.dim.tags.a",
                                      " .a.dim.tags.b", " .a.dim.tags.x", " .a.dim.tags.y z "}));
  std::vector<WString> numbered;
  for (int32_t v = 1; v <= attributes.GetNumberedValueCount(); ++v) {
    numbered.push_back(attributes.GetNumberedValueEntry(v).text);
  }
  EXPECT_EQ(numbered, (std::vector<WString>{u"A", u"b", u"x", u"", u"Y z ", u"Red, Wine"}));
}

// The words bring two bytes each while the segment stores three, so the third is filled with zero,
// and the language term gets three zeros. "__url" is not defined here and therefore gives no term.
TEST_F(OneDocumentSegmentTest, AWordListDocumentCarriesItsWordDataZeroFilled) {
  settings.ExtraDataSize = 3;
  Document2Ptr document(new Document2());
  document->SetDataLength(2);
  const uint8_t data[2][2] = {{0xA1, 0xA2}, {0xB1, 0xB2}};
  document->AddWord(u"alpha", data[0]);
  document->AddWord(u"beta", data[1]);
  document->AddStringAttribute(u"__url", u"http://x/");
  Index(*document);
  // No text: B = 1, an empty ".dsn", a ".drs" of two Ints and two words.
  EXPECT_EQ(HexBytes(SubFile(u"document_index")), "00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00");
  EXPECT_TRUE(FileBytes(u".dsn").empty());
  EXPECT_EQ(HexBytes(FileBytes(u".drs")), HexBytes(Hex("00 00 00 08 00 00 00 08")));
  EXPECT_EQ(Postings(), (std::map<std::string, std::vector<std::string>>{{" .l.0", {"0.0:00 00 00"}},
                                                                         {"alpha", {"0.2:A1 A2 00"}},
                                                                         {"beta", {"1.2:B1 B2 00"}}}));
  ByteVector zero(8);
  PutLE64(zero.data(), 0);
  // A word list has no text to take a fingerprint of, and its content fingerprint is stored as 0.
  EXPECT_EQ(SubFile(u"document_fingerprints"), zero + Hex("00 00 00 00"));
}

// The collection counts its documents by language through this term.
TEST_F(OneDocumentSegmentTest, TheDocumentsLanguageIsOneTerm) {
  DocumentPtr document = TextDocument(u"");
  document->SetLanguage(12);
  Index(*document);
  EXPECT_EQ(Postings(), (std::map<std::string, std::vector<std::string>>{{" .l.12", {"0.0"}}}));
}

// The title counts as a sentence even when it is missing, so B is 1 without any text. The ".drs"
// file then holds just its B + 1 = 2 Ints, both 8, the end of the header.
TEST_F(OneDocumentSegmentTest, ADocumentOfAttributesOnlyHasOnlyAttributeTerms) {
  attributes.Define(u"colour", Indexed());
  DocumentPtr document = TextDocument(u"");
  document->AddStringAttribute(u"colour", u"Red");
  Index(*document);
  EXPECT_EQ(HexBytes(SubFile(u"document_index")), "00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(HexBytes(FileBytes(u".drs")), "00 00 00 08 00 00 00 08");
  EXPECT_TRUE(FileBytes(u".dsn").empty());
  EXPECT_EQ(Postings(), (std::map<std::string, std::vector<std::string>>{{" .a.colour.red", {"0.1"}},
                                                                         {" .l.0", {"0.0"}}}));
}

TEST_F(OneDocumentSegmentTest, StoredWordsSkipTokensTheyCannotStore) {
  // "x" (one unit), "the" (an extra stop word), a 32-byte word: each skipped,
  // so the word after it starts a new run; "of" is a marker.
  const WString longWord(32, u'q');
  WString text = u"Maps x maps the maps ";
  text.append(longWord).append(u" maps of maps");
  DocumentPtr document = TextDocument(text.c_str());
  Index(*document);
  const std::string maps = "19 6D 61 70 06 01 73";     // key map, after a break
  const std::string mapsRun = "1D 6D 61 70 06 01 73";  // continuing the run
  const ByteVector drs = FileBytes(u".drs");
  // One body sentence makes B = 2 and a header of three Ints, 12 bytes. The four words after a
  // break start with 19; the one after the marker 0C starts with 1D, because a marker does not end
  // the run.
  EXPECT_EQ(HexBytes(ByteVector(drs.begin() + 12, drs.end())),
            HexBytes(Hex("19 6D 61 70 07 01 73") +  // Maps: key map, capital
                     Hex(maps) + Hex(maps) + Hex(maps) + Hex("0C") + Hex(mapsRun)));
}

TEST_F(OneDocumentSegmentTest, AFieldMarkerIsNeverAStoredForm) {
  // "中文" has neither a stem nor a lower-case copy: its key is the word
  // itself, also where a field starts or ends at it.
  DocumentPtr document = TextDocument(u"中文 中文 中文");
  // Units 3 to 5 cover exactly the second word, so the field starts and ends at word borders.
  document->AddField(u"f", 3, 5);
  Index(*document);
  const ByteVector drs = FileBytes(u".drs");
  const std::string word = "E4 B8 AD E6 96 87";
  // After the header: one single-form word of 6 bytes, then two that
  // continue its run.
  EXPECT_EQ(HexBytes(ByteVector(drs.begin() + 12, drs.end())),
            HexBytes(Hex("33 " + word + " 37 " + word + " 37 " + word)));
}

// The count of sentences stops at 32767 (7F FF), which leaves 32766 for the body beside the title.
// The text has 32770, so the last four must be missing from both files, not just from the count.
TEST_F(OneDocumentSegmentTest, SentencesBeyondTheRecordedCountAreNotWritten) {
  WString text;
  for (int i = 0; i < 32770; ++i) text += u"Word. ";
  DocumentPtr document = TextDocument(text.c_str());
  Index(*document);
  const ByteVector record = SubFile(u"document_index");
  EXPECT_EQ(HexBytes(ByteVector(record.begin() + 8, record.begin() + 10)), "7F FF");
  // 32766 body sentences of "Word." and 32768 stored-word Ints with the
  // entries of those sentences (7 bytes each: key "word", written "Word").
  EXPECT_EQ(FileBytes(u".dsn").size(), 32766u * 4 + 32766u * 5);
  EXPECT_EQ(FileBytes(u".drs").size(), 32768u * 4 + 32766u * 7);
}

TEST_F(OneDocumentSegmentTest, NonAsciiSentencesAreStoredWhole) {
  DocumentPtr document = TextDocument(u"Été 中文 café.");
  Index(*document);
  // The offset counts UTF-8 bytes and not characters: 4 for the header and 19 for the text make 23
  // (17).
  EXPECT_EQ(HexBytes(FileBytes(u".dsn")),
            HexBytes(Hex("00 00 00 17 C3 89 74 C3 A9 20 E4 B8 AD E6 96 87 20 63 61 66 C3 A9 2E")));
}

TEST_F(OneDocumentSegmentTest, TooManySortKeysOrDimensionsAreRefusedBeforeWriting) {
  for (int i = 0; i < 128; ++i) attributes.Define(FormatWide(u"s%d", i), Sortable(kAttributeInteger));
  DocumentPtr document = TextDocument(u"Text.");
  Index(*document);  // 128 sort keys fit
  // The successful write left files behind, so the check for an empty directory after the failure
  // needs a new one.
  directory = MakeRef<RAMDirectory>();
  attributes.Define(u"s128", Sortable(kAttributeInteger));
  try {
    Index(*document);
    ADD_FAILURE() << "129 sort keys were written";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 57);
  }
  EXPECT_TRUE(Files().empty());

  // A second manager without sort keys is needed, since the 129 of the first would already be
  // refused with 57. It lives in the test body, so the settings point to it only until the test
  // returns.
  TestAttributeManager dimensions;
  settings.AttributeManager = &dimensions;
  for (int i = 0; i < 33; ++i) dimensions.Define(FormatWide(u"d%d", i), Dimension());
  try {
    Index(*document);
    ADD_FAILURE() << "33 dimensions were written";
  } catch (const ServerRuntimeError& e) {
    EXPECT_EQ(e.code, 58);
  }
  // Still the directory of the refused sort keys: neither failed write may leave a file in it.
  EXPECT_TRUE(Files().empty());
}

}  // namespace
}  // namespace Toveld
