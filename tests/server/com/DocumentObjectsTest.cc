/*
 * Drives the document and parser objects through their COM interfaces and checks what the core
 * documents behind them hold. A test reaches a core document only through HandOff, whose callback
 * gets the core pointer and answers with a code: nonzero refuses and leaves the document with its
 * object, 0 accepts and passes ownership to the callback, which must then release it. Peek builds
 * on a refusal to look inside a word-list document without taking it. The parser tests run against
 * a server tree written to disk, and share the one DocParser instance, which therefore has to be
 * loaded and reset around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "parsers/DocParser.h"
#include "platform/automation/SafeArray.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ToveldGuids.h"
#include "runtime/Utf8.h"
#include "server/com/DocParserObject.h"
#include "server/com/Document2Object.h"
#include "server/com/DocumentObject.h"
#include "tests/server/com/ComArguments.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

using Testing::BstrArg;

using ToveldLib::IDocParser;

// OutVoid drops the static type, so iid must be the one that belongs to Face; nothing here checks
// that the two match. A failed creation is only recorded by EXPECT_EQ and the pointer is still
// returned.
template <typename Face, typename Object>
ComPtr<Face> Make(const IID& iid) {
  ComPtr<Face> face;
  EXPECT_EQ(ComObjectOf<Object>::Create(iid, face.OutVoid()), S_OK);
  return face;
}

// A null BSTR becomes "(null)", so a test that expects u"" also proves that the getter returned a
// real, empty string. The caller of get_Text owns the string, hence the SysFreeString.
WString TextOf(ToveldLib::IDocument* document) {
  BSTR text = nullptr;
  EXPECT_EQ(document->get_Text(&text), S_OK);
  WString result = text == nullptr ? u"(null)" : text;
  SysFreeString(text);
  return result;
}

// What a collection would see of a word-list document it is handed; the
// document is refused, so it stays with the object.
struct SeenWords {
  // The -1 values remain if the hand-off callback never runs, which keeps that case apart from a
  // real language or length of 0.
  int32_t language = -1;
  int32_t dataLength = -1;
  std::vector<std::vector<uint8_t>> data;
};

// Copies everything out during the hand-off and then refuses. The cast is unchecked: it holds only
// for an object whose core document is a word list.
SeenWords Peek(ToveldLib::IDocument2* document) {
  SeenWords seen;
  HandoffOf(document)->HandOff([&](IDocumentBase* core) {
    auto* words = static_cast<IDocument2*>(core);
    seen.language = words->GetLanguage();
    seen.dataLength = words->GetDataLength();
    for (int32_t i = 0; i < words->GetNumberOfWords(); ++i) {
      const WChar* word = nullptr;
      const uint8_t* bytes = nullptr;
      words->GetWord(i, &word, &bytes);
      // Copies exactly dataLength bytes per word, so `seen` stays valid after the callback,
      // whatever becomes of the core document.
      seen.data.emplace_back(bytes, bytes + seen.dataLength);
    }
    return 4;
  });
  return seen;
}

// Builds a one-dimensional byte array with lower bound 0. The caller owns it and must call
// SafeArrayDestroy, also after passing it to AddWordOpaque.
SAFEARRAY* Bytes(std::vector<uint8_t> bytes) {
  SAFEARRAYBOUND bound{static_cast<uint32_t>(bytes.size()), 0};
  SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
  void* data = nullptr;
  SafeArrayAccessData(array, &data);
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
  SafeArrayUnaccessData(array);
  return array;
}

TEST(DocumentObjectTest, ANewDocumentIsEmptyAndBothFacesFillIt) {
  ComPtr<ToveldLib::IDocument> document = Make<ToveldLib::IDocument, DocumentObject>(IID_IDocument);
  int32_t language = -1;
  ASSERT_EQ(document->get_Language(&language), S_OK);
  EXPECT_EQ(language, 0);
  EXPECT_EQ(TextOf(document.get()), u"");
  EXPECT_EQ(document->get_Language(nullptr), E_POINTER);

  ComPtr<ToveldLib::IDocumentBase> base;
  ASSERT_EQ(document->QueryInterface(IID_IDocumentBase, base.OutVoid()), S_OK);
  // Written through the base interface and read through the derived one, to show that both act on
  // the same document.
  base->put_Language(5);
  document->put_Text(BstrArg(u"some words"));
  document->get_Language(&language);
  EXPECT_EQ(language, 5);
  EXPECT_EQ(TextOf(document.get()), u"some words");
  // A null text clears the document: the getter then gives an empty string, not a null one.
  document->put_Text(nullptr);
  EXPECT_EQ(TextOf(document.get()), u"");
}

TEST(DocumentObjectTest, AnAcceptedDocumentIsReplacedAndARefusedOneKept) {
  ComPtr<ToveldLib::IDocument> document = Make<ToveldLib::IDocument, DocumentObject>(IID_IDocument);
  document->put_Language(2);
  document->put_Text(BstrArg(u"kept"));
  IDocumentBase* first = nullptr;
  // The callback's refusal code, here 1, comes back as the result of HandOff.
  EXPECT_EQ(HandoffOf(document.get())->HandOff([&](IDocumentBase* core) {
    first = core;
    return 1;
  }),
            1);
  EXPECT_EQ(TextOf(document.get()), u"kept");

  EXPECT_EQ(HandoffOf(document.get())->HandOff([&](IDocumentBase* core) {
    EXPECT_EQ(core, first);  // the refused document is handed again
    core->Release();         // the collection owns what it accepts
    return 0;
  }),
            0);
  // After acceptance the object holds a new document, so neither language 2 nor the text "kept"
  // survives.
  int32_t language = -1;
  document->get_Language(&language);
  EXPECT_EQ(language, 0);
  EXPECT_EQ(TextOf(document.get()), u"");
  EXPECT_EQ(HandoffOf(nullptr), nullptr);
}

// The first AddWord fixes the data length of the core document. Until then the object keeps the
// settings itself, and a language is cut to its low 16 bits: 65539 is 65536 + 3 and reads back as
// 3.
TEST(Document2ObjectTest, TheCoreTakesTheDataLengthAndLanguageItIsMadeWith) {
  ComPtr<ToveldLib::IDocument2> document = Make<ToveldLib::IDocument2, Document2Object>(IID_IDocument2);
  document->put_DataLength(8);
  document->put_Language(65539);
  int32_t value = -1;
  document->get_Language(&value);
  EXPECT_EQ(value, 3);
  ASSERT_EQ(document->AddWord(BstrArg(u"zero")), S_OK);
  // Too late for the existing core document: the property reads back 2, while the core goes on
  // with 8 bytes per word.
  document->put_DataLength(2);
  document->get_DataLength(&value);
  EXPECT_EQ(value, 2);
  document->put_Language(65540);  // reaches the core whole

  // Nine bytes for a length of 8: the surplus ninth is dropped. The word added without data gets
  // eight zeros.
  SAFEARRAY* enough = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(document->AddWordOpaque(BstrArg(u"data"), enough), S_OK);
  SafeArrayDestroy(enough);
  const SeenWords seen = Peek(document.get());
  EXPECT_EQ(seen.language, 65540);
  EXPECT_EQ(seen.dataLength, 8);
  EXPECT_EQ(seen.data, (std::vector<std::vector<uint8_t>>{{0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}}));
}

TEST(Document2ObjectTest, WordDataThatCannotBeReadSafely) {
  ComPtr<ToveldLib::IDocument2> document = Make<ToveldLib::IDocument2, Document2Object>(IID_IDocument2);
  document->put_DataLength(300);  // above any fixed block of zeros
  EXPECT_EQ(document->AddWord(BstrArg(u"wide")), S_OK);
  // One byte short of the 300 needed, so the word is refused rather than padded.
  SAFEARRAY* shorter = Bytes(std::vector<uint8_t>(299, 7));
  EXPECT_EQ(document->AddWordOpaque(BstrArg(u"short"), shorter), E_INVALIDARG);
  SafeArrayDestroy(shorter);
  EXPECT_EQ(document->AddWordOpaque(BstrArg(u"missing"), nullptr), E_INVALIDARG);
  const SeenWords seen = Peek(document.get());
  // Only "wide" was added; the two refused calls left no partial word behind.
  ASSERT_EQ(seen.data.size(), 1u);
  EXPECT_EQ(seen.data[0], std::vector<uint8_t>(300, 0));
}

TEST(Document2ObjectTest, AnUntouchedDocumentIsMadeForItsHandoffAndStartsAgainAfterAcceptance) {
  ComPtr<ToveldLib::IDocument2> document = Make<ToveldLib::IDocument2, Document2Object>(IID_IDocument2);
  document->put_DataLength(4);
  document->put_Language(6);
  // No word has been added yet, so the hand-off itself has to make the core document, with length
  // 4 and language 6.
  const SeenWords untouched = Peek(document.get());
  EXPECT_EQ(untouched.dataLength, 4);
  EXPECT_EQ(untouched.language, 6);

  document->AddWord(BstrArg(u"taken"));
  HandoffOf(document.get())->HandOff([](IDocumentBase* core) {
    core->Release();
    return 0;
  });
  // Acceptance left the object without a core document, so this length takes effect in the next
  // one. The language 6 put earlier is kept and used again, but the words are gone.
  document->put_DataLength(1);
  const SeenWords fresh = Peek(document.get());
  EXPECT_EQ(fresh.dataLength, 1);
  EXPECT_EQ(fresh.language, 6);
  EXPECT_TRUE(fresh.data.empty());
}

// A server tree whose parsers.xml sends "text/plain" and ".txt" to the
// Fennick text parser.
class DocParserObjectTest : public ::testing::Test {
 protected:
  // The link and parsers.xml must be in place before LoadParsers reads them. The map names
  // Fennick.dll while the file on disk is libFennick.so in the parsers directory, so these tests
  // also cover that translation of names.
  DocParserObjectTest() {
    std::filesystem::create_directories(tree.BinDir() + "parsers/");
    std::filesystem::create_symlink(FENNICK_PATH, tree.BinDir() + "parsers/libFennick.so");
    WriteWholeFile(tree.BinDir() + "parsers.xml",
                   "<?xml version=\"1.0\"?>\n<Parsers>\n"
                   "<MimeMap MimeType=\"text/plain\" DLLName=\"Fennick.dll\" FactoryName=\"TextParserFactory\"/>\n"
                   "<ExtensionMap Ext=\"txt\" MimeType=\"text/plain\"/>\n</Parsers>\n");
    DocParser::Instance().LoadParsers();
    parser = Make<IDocParser, DocParserObject>(IID_IDocParser);
  }
  // The parser table outlives the test, so it is reset here. The destructor body runs before the
  // members are destroyed, which means that the tree still exists at this point.
  ~DocParserObjectTest() override { DocParser::Instance().ResetForTesting(); }

  WString Write(const std::string& name, const std::string& bytes) {
    WriteWholeFile(tree.BinDir() + name, bytes);
    return WidenLatin1(tree.BinDir() + name);
  }

  // Declared before `parser` so that it is destroyed after it.
  ScopedServerTree tree;
  ComPtr<IDocParser> parser;
};

TEST_F(DocParserObjectTest, ParsedFilesBecomeDocumentsOfTheGivenLanguage) {
  const WString path = Write("a.txt", "plain words");
  ComPtr<ToveldLib::IDocument> document;
  ASSERT_EQ(parser->ParseFileFromMime(13, BstrArg(u"text/plain"), BstrArg(path.c_str()), 4, document.Out()), S_OK);
  int32_t language = -1;
  document->get_Language(&language);
  EXPECT_EQ(language, 4);
  EXPECT_EQ(TextOf(document.get()), u"plain words");

  // No MIME type is given here: the extension "txt" leads to text/plain, and that to the parser.
  ASSERT_EQ(parser->ParseFile(13, BstrArg(path.c_str()), 2, document.Out()), S_OK);
  EXPECT_EQ(TextOf(document.get()), u"plain words");
}

// The extension xyz and the type image/none have no entry in the map, and both calls fail with a
// null document.
TEST_F(DocParserObjectTest, WhatYieldsNoDocument) {
  const WString unknown = Write("a.xyz", "bytes");
  ToveldLib::IDocument* document = nullptr;
  EXPECT_EQ(parser->ParseFile(13, BstrArg(unknown.c_str()), 0, &document), E_FAIL);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(parser->ParseFileFromMime(13, BstrArg(u"image/none"), BstrArg(unknown.c_str()), 0, &document), E_FAIL);
  EXPECT_EQ(document, nullptr);

  // A non-null marker that is never dereferenced; it shows that ParseRemoteFile itself writes
  // null. That call reports S_OK without a document, so a caller has to test the pointer as well
  // as the result.
  document = reinterpret_cast<ToveldLib::IDocument*>(this);
  EXPECT_EQ(parser->ParseRemoteFile(13, nullptr, 0, &document), S_OK);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(parser->UnloadDLL(BstrArg(u"NoSuchParser.dll")), S_OK);
  EXPECT_EQ(parser->ReInitializeDocParsers(), S_OK);
}

}  // namespace
}  // namespace Toveld
