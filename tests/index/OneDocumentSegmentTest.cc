// The one-document segment: its files, the sub-files of ".ddi" and their
// order, and the records the writer puts in each.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collections/Document.h"
#include "collections/Document2.h"
#include "index/DocumentWriter.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Fingerprint.h"
#include "runtime/RAMDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "tests/support/DirectoryFixture.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {
namespace {

using DocumentPtr = std::unique_ptr<Document, InterfaceReleaser>;
using Document2Ptr = std::unique_ptr<Document2, InterfaceReleaser>;
using Names = std::vector<WString>;
using Options = TestAttributeManager::Options;

// File names are this prefix plus an extension, such as "en7.ddi".
constexpr WStringView kSegment = u"en7";

ByteVector Hex(const std::string& hex) { return ParseHex(hex); }
// The left operand is taken by value, so appending changes a copy and leaves the caller's bytes as
// they were.
ByteVector operator+(ByteVector a, const ByteVector& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
ByteVector Latin1Bytes(std::string_view text) { return ByteVector(text.begin(), text.end()); }

// The sub-file names of a compound file in the order of their bytes.
Names SubFilesInOrder(Directory& directory, const WString& name) {
  const Bytes bytes = ReadAllBytes(directory, name);
  // The first eight bytes give the offset of the sub-file directory, lowest byte first, so the
  // loop runs from byte 7 down to 0. For example, 2C 01 followed by six zeros gives 0x012C, or
  // 300. A file shorter than eight bytes makes at() throw.
  uint64_t directoryOffset = 0;
  for (int i = 7; i >= 0; --i) directoryOffset = (directoryOffset << 8) | bytes.at(static_cast<size_t>(i));
  Ref<InputStream> in = StreamOver(ByteVector(bytes.begin() + static_cast<ptrdiff_t>(directoryOffset), bytes.end()));
  // Keyed by offset, the map sorts the entries by where their data lies, whatever order the
  // directory lists them in.
  std::map<uint64_t, WString> byOffset;
  const uint32_t count = in->ReadVInt();
  for (uint32_t i = 0; i < count; ++i) {
    WString subFile;
    in->ReadString(subFile);
    const uint64_t offset = in->ReadVLong();
    // This second number is not needed, but it must be read to bring the stream to the next
    // entry's name.
    in->ReadVLong();
    byOffset.emplace(offset, std::move(subFile));
  }
  Names names;
  for (auto& [offset, subFile] : byOffset) names.push_back(subFile);
  return names;
}

// Each test gets a fresh fixture, and so an empty in-memory directory. A test defines attributes
// and settings first, then indexes one document, and only then reads the files back, since the
// writer works from the settings as they stand at that moment.
class OneDocumentSegmentTest : public testing::Test {
 protected:
  // The settings hold a plain pointer to the fixture's own attribute manager. It is declared
  // before them, so it is destroyed after them.
  OneDocumentSegmentTest() { settings.AttributeManager = &attributes; }

  static Options Returned() { return Options{}; }
  static Options Indexed(bool tokenized = false) {
    Options o;
    o.indexed = true;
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
  void Index(InternalDocumentBase& document) { document.IndexDocument(directory, WString(kSegment), &settings); }
  // Writes through a writer the test keeps, to look at its terms afterwards.
  std::unique_ptr<DocumentWriter> Write(Document& document) {
    auto writer = std::make_unique<DocumentWriter>(document, document, settings);
    writer->Write(*directory, WString(kSegment));
    return writer;
  }

  // Sorted, so that the expected lists do not depend on the order in which the directory returns
  // its names.
  Names Files() {
    Names names;
    directory->List(names);
    std::sort(names.begin(), names.end());
    return names;
  }
  ByteVector FileBytes(WStringView extension) { return ReadAllBytes(*directory, WString(kSegment) + WString(extension)); }
  // Opens the compound file anew on each call and copies the whole sub-file from offset 0. An
  // empty sub-file skips the read, because data() of an empty vector may be null.
  ByteVector SubFile(const WString& name) {
    Ref<File> file = directory->OpenCompoundFile(WString(kSegment) + u".ddi")->OpenFile(name);
    ByteVector bytes(static_cast<size_t>(file->Length()));
    if (!bytes.empty()) file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    return bytes;
  }
  // Tells a sub-file that is absent from one that is present but empty, which the bytes alone
  // could not show.
  bool HasSubFile(const WString& name) {
    return directory->OpenCompoundFile(WString(kSegment) + u".ddi")->FileExists(name);
  }
  Names SubFiles() { return SubFilesInOrder(*directory, WString(kSegment) + u".ddi"); }
  // Keeps the order of the occurrences and their duplicates, so a term that occurs twice is listed
  // twice.
  static std::vector<std::string> Terms(const DocumentWriter& writer, WStringView prefix) {
    std::vector<std::string> terms;
    for (const TermOccurrence& o : writer.occurrences()) {
      if (o.term.starts_with(prefix)) terms.push_back(ToUtf8String(o.term));
    }
    return terms;
  }

  LanguageProcessorTable languages{WidenLatin1(TOVELD_BIN_DIR)};
  TestAttributeManager attributes;
  IndexSettings settings;
  Ref<Directory> directory = MakeRef<RAMDirectory>();
};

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
  // Four Ints, highest byte first: 8, 1, 10 and 2. The directory offset of the compound file has
  // the opposite byte order.
  EXPECT_EQ(HexBytes(SubFile(u"version")), "00 00 00 08 00 00 00 01 00 00 00 0A 00 00 00 02");
  // The attribute text "12" is stored as a number in four bytes, lowest byte first: 0C is 12.
  EXPECT_EQ(HexBytes(SubFile(u"context")), "0C 00 00 00");
  // Six bytes printed as hex take 6 * 2 digits and 5 blanks, hence 17 characters; only this start
  // of the file is compared.
  EXPECT_EQ(HexBytes(FileBytes(u".frq")).substr(0, 17), "00 00 00 08 0A 02");
}

// The settings must be changed before Index runs. Compared with the test above, ".dim", ".dmm",
// ".drs" and ".dsn" are no longer written.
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
  // The three Ints are the end offsets of the sentence texts, counted from the start of the file,
  // so they include the 12-byte header: 12 + 14 = 26 (1A), 26 + 14 = 40 (28), 40 + 5 = 45 (2D).
  // The blanks between the sentences are not stored, and the title has no entry.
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
  // The header takes 20 bytes, so the first two offsets are both 20 (14) and the title's range is
  // empty. The records of the body sentences take 18, 15 and 7 bytes, which gives 38 (26), 53 (35)
  // and 60 (3C), the file's length. A word's first byte holds the key length above its low three
  // bits: 31 is 6 * 8 + 1 for "berlin", 25 is 4 * 8 + 5 for "walk". The key is followed by one
  // more byte, then the length and letters of the ending: 02 65 64 turns "walk" into "walked", and
  // 00 adds nothing.
  EXPECT_EQ(HexBytes(FileBytes(u".drs")), HexBytes(expected));
}

}  // namespace
}  // namespace Toveld
