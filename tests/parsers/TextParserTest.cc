#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/FileDescriptor.h"
#include "runtime/FileSystem.h"
#include "runtime/Utf8.h"
#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

// The plain-text parser of the Fennick library, loaded by the host.
class TextParserTest : public ParserHostFixture {
 protected:
  void SetUp() override {
    LinkPlugin("libFennick.so", FENNICK_PATH);
    LoadParsersXml(R"(
      <MimeMap MimeType="text/plain" DLLName="Fennick.dll" FactoryName="TextParserFactory"/>
      <ExtensionMap Ext="txt" MimeType="text/plain"/>)");
  }

  std::string ParseBytes(int charset, const std::string& bytes) {
    return TextAndRelease(
        parser().ParseBuffer(charset, u"text/plain", bytes.data(), static_cast<int>(bytes.size()), 0));
  }

  // The file's document text and title; "(none)" for no document.
  std::pair<std::string, std::string> ParseFile(const std::string& path) {
    IDocument* document = parser().ParseDocument(13, u"text/plain", WidenLatin1(path), 0);
    if (document == nullptr) return {"(none)", ""};
    const WChar* title = nullptr;
    const std::string titleText = document->GetAttribute(u"__title", &title) ? ToUtf8String(title) : "(no title)";
    return {TextAndRelease(document), titleText};
  }
};

TEST_F(TextParserTest, FileParsesAreTitledWithTheFileName) {
  EXPECT_EQ(ParseFile(WriteFile("a/b.txt", "slash")), std::make_pair(std::string("slash"), std::string("b.txt")));
  EXPECT_EQ(ParseFile(WriteFile("c\\d.txt", "backslash")),
            std::make_pair(std::string("backslash"), std::string("d.txt")));
  // A file handed over by its descriptor has its own name.
  const FileDescriptor file(::open(WriteFile("Report caf\xE9.txt", "opened").c_str(), O_RDONLY));
  EXPECT_EQ(ParseFile(ToUtf8String(DescriptorPath(file.Get()))),
            std::make_pair(std::string("opened"), ToUtf8String(u"Report caf\xDCE9.txt")));
  // A buffer has no title.
  IDocument* document = parser().ParseBuffer(13, u"text/plain", "x", 1, 0);
  ASSERT_NE(document, nullptr);
  const WChar* title = nullptr;
  EXPECT_FALSE(document->GetAttribute(u"__title", &title));
  document->Release();
}

TEST_F(TextParserTest, EmptyAndMissingInput) {
  EXPECT_EQ(ParseBytes(13, ""), "");
  EXPECT_EQ(ParseFile(WriteFile("empty.txt", "")).first, "(none)");
  EXPECT_EQ(ParseFile(server_.tree().Child("missing.txt")).first, "(none)");
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TextParserTest, TextIsConvertedWhole) {
  const struct {
    int charset;
    std::string bytes;
    std::string text;  // UTF-8
  } cases[] = {
      {13, "line\r\nnext\n\tx  y   z\r", "line\r\nnext\n\tx  y   z\r"},
      // A byte that starts no character of the set, or one that the end cuts
      // short, is U+FFFD, and the text goes on: the words stay apart.
      {13, "abc\xFF" "def", "abc\xEF\xBF\xBD" "def"},
      {13, "ab\xC3", "ab\xEF\xBF\xBD"},
      {13, "na\xEFve caf\xE9", "na\xEF\xBF\xBDve caf\xEF\xBF\xBD"},
      {11, std::string("A\0B", 3), "A\xEF\xBF\xBD"},
      {1, "a\x81" "b", "a\xEF\xBF\xBD" "b"},
      {19, "\x82\xA0\xFF!", "\xE3\x81\x82\xEF\xBF\xBD!"},
      // ISO-8859-1 and US-ASCII read as windows-1252, as browsers read them.
      {0, "\x93" "Caf\xE9\x94 cr\xE8me \x96 \x80" "5", "“Café” crème – €5"},
      {7, "\x85 \x99", "… ™"},
      // Beyond the Basic Multilingual Plane, from UTF-8 and from UTF-16.
      {13, "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
      {11, std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
      {0, "caf\xE9", "caf\xC3\xA9"},
      // Text that declares no set reads as UTF-8 when it is that, whatever
      // set the caller gave; otherwise in that set.
      {0, "trouv\xC3\xA9 \xF0\x9F\x98\x80", "trouv\xC3\xA9 \xF0\x9F\x98\x80"},
      {34, "\xD0\x90", "\xD0\x90"},
      {0, "trouv\xC3\xA9 l\xE0", "trouv\xC3\x83\xC2\xA9 l\xC3\xA0"},
      {0, "caf\xC3", "caf\xC3\x83"},
      {34, "\xC0\xE1", "\xD0\x90\xD0\xB1"},
      // Sets that glibc knows by another name.
      {8, std::string("\x00\x41\x00\xE9", 4), "A\xC3\xA9"},
      {9, std::string("\x00\x01\xF6\x00", 4), "\xF0\x9F\x98\x80"},
      {15, "\xB0\xA1", "\xE5\x95\x8A"},
      {26, "\xB0\xA1", "\xEA\xB0\x80"},
      // Sets read as browsers read them: GB2312 as GB18030 (丂 is GBK's),
      // Shift_JIS as windows-31j (① and the backslash), EUC-KR as the
      // unified Hangul code (갂).
      {15, "\x81\x40\x81\x30\x84\x36", "\xE4\xB8\x82\xC2\xA5"},
      {19, "\x87\x40\\~", "\xE2\x91\xA0\\~"},
      {25, "\x81\x41\xB0\xA1", "\xEA\xB0\x82\xEA\xB0\x80"},
      {49, "\xC1\x81", "Aa"},
      {52, "\xC1\x81", "Aa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(ParseBytes(c.charset, c.bytes), c.text);
  }
}

// A byte-order mark decides the set whatever the caller says and is no
// text; UTF-16 without one is found by its NULs; a NUL of 8-bit text
// parts the words around it; a set the caller declares holds where the
// bytes would read as UTF-8.
TEST_F(TextParserTest, ByteOrderMarksDeclarationsAndNuls) {
  const std::string words = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln";
  const struct {
    const char* what;
    int charset;
    std::string bytes;
    std::string text;  // UTF-8
  } cases[] = {
      {"UTF-8 mark", 34, "\xEF\xBB\xBF" + words, words},
      {"UTF-8 mark, declared set", 34 | kCharsetDeclared, "\xEF\xBB\xBF" + words, words},
      {"UTF-16LE mark", 0, "\xFF\xFE" + Utf16Bytes(words, false), words},
      {"UTF-16BE mark", 13, "\xFE\xFF" + Utf16Bytes(words, true), words},
      {"UTF-16BE mark, declared UTF-16LE", kCharsetUtf16LE | kCharsetDeclared, "\xFE\xFF" + Utf16Bytes(words, true),
       words},
      {"UTF-16LE without mark", 0, Utf16Bytes(words, false), words},
      {"UTF-16BE without mark", 1, Utf16Bytes(words, true), words},
      {"NUL in 8-bit text", 0, std::string("one\0two\0\0three", 14), "one two  three"},
      {"NUL in UTF-8 text", 0, std::string("caf\xC3\xA9\0th\xC3\xA9", 10), "caf\xC3\xA9 th\xC3\xA9"},
      {"declared set over UTF-8 bytes", 34 | kCharsetDeclared, "\xC3\xA9", "\xD0\x93\xC2\xA9"},
      {"declared set", kCharsetUtf16LE | kCharsetDeclared, Utf16Bytes("ab", false), "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseBytes(c.charset, c.bytes), c.text);
  }
  // The same through a file.
  EXPECT_EQ(ParseFile(WriteFile("utf16.txt", "\xFF\xFE" + Utf16Bytes(words, false))).first, words);
  EXPECT_EQ(ParseFile(WriteFile("nul.txt", std::string("one\0two", 7))).first, "one two");
}

// Of a file or buffer beyond the bound only its first bytes are read, a
// character the bound cuts left out, and the log says so at level 1.
TEST_F(TextParserTest, DocumentsBeyondTheBoundAreReadUpToIt) {
  const size_t bound = static_cast<size_t>(kDocumentBytesBound);
  std::string bytes(bound - 1, 'a');
  bytes += "\xC3\xA9 tail";
  const std::string kept(bound - 1, 'a');
  const std::string path = WriteFile("large.txt", bytes);
  EXPECT_TRUE(ParseFile(path).first == kept);
  EXPECT_TRUE(log_.Has(1, "Only the first 33554432 bytes of " + path + " are indexed: the file has " +
                              std::to_string(bytes.size())));

  log_.Clear();
  EXPECT_TRUE(ParseBytes(13, bytes) == kept);
  EXPECT_TRUE(log_.Has(1, "Only the first 33554432 bytes of a document of " + std::to_string(bytes.size()) +
                              " bytes are indexed"));
  // At the bound nothing is cut.
  log_.Clear();
  EXPECT_EQ(ParseBytes(0, std::string(bound, 'b')).size(), bound);
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TextParserTest, CharsetsWithoutConverterGiveNoDocument) {
  const struct {
    int charset;
    std::string message;
  } cases[] = {
      {-1, "Couldn't initialze converter for (null)"},
      {63, "Couldn't initialze converter for (null)"},
      {21, "Couldn't initialze converter for ISO-2022"},
      {45, "Couldn't initialze converter for SCSU"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(ParseBytes(c.charset, "text"), "(none)");
    EXPECT_TRUE(log_.Has(2, c.message));
  }
  const std::string file = WriteFile("f.txt", "text");
  EXPECT_EQ(TextAndRelease(parser().ParseDocument(63, u"text/plain", WidenLatin1(file), 0)), "(none)");
}

}  // namespace
}  // namespace Toveld
