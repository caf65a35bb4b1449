/*
 * Runs one small page through the host's parser calls and checks what comes back from each factory
 * of the plugin. SetUp links the library and loads a map that ties two MIME types to the two
 * factories and the html extension to the first. One path returns flags, base URL and links
 * through the caller's pointers, the other through a control object; both return the text in a
 * document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/Utf8.h"
#include "tests/parsers/HtmlParsing.h"
#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

// The HTML parser of the Fennick library, through both of its factories,
// as the host loads and calls it.
class HtmlParserHostTest : public ParserHostFixture {
 protected:
  void SetUp() override {
    LinkPlugin("libFennick.so", FENNICK_PATH);
    LoadParsersXml(R"(
      <MimeMap MimeType="text/html" DLLName="Fennick.dll" FactoryName="HTMLParserFactory"/>
      <MimeMap MimeType="text/x-html2" DLLName="Fennick.dll" FactoryName="HTMLParserFactory2" IDocumenParser2="1"/>
      <ExtensionMap Ext="html" MimeType="text/html"/>)");
  }
};

const char kPage[] =
    "<html><head><title>Page</title><base href=http://h/><meta name=robots content=nofollow>"
    "<meta name=Keywords content=k></head><body>Hello <a href=\"x.html?a=1&amp;b=2\">there</a></body>";

TEST_F(HtmlParserHostTest, FirstFaceFillsTheCallersOutputs) {
  // Both flags start as the opposite of what is expected, so the test passes only if the parse
  // writes each of them.
  bool index = false;
  bool follow = true;
  std::string base;
  std::vector<std::string> links;
  // The length leaves out the terminating NUL that sizeof counts.
  const HtmlParse parse = DescribeAndRelease(parser().ParseBufferFull(
      13, u"text/html", kPage, static_cast<int>(sizeof kPage - 1), 0, &index, &follow, &base, &links));
  EXPECT_EQ(parse.text, "Hello there");
  EXPECT_EQ(parse.title, "Page");
  // The name arrives in lower case, and the robots pair sets the flags without becoming an
  // attribute.
  EXPECT_EQ(parse.attributes, (std::vector<std::pair<std::string, std::string>>{{"keywords", "k"}}));
  EXPECT_TRUE(index);
  EXPECT_FALSE(follow);
  EXPECT_EQ(base, "http://h/");
  EXPECT_EQ(links, std::vector<std::string>{"x.html?a=1&b=2"});
}

TEST_F(HtmlParserHostTest, SecondFaceReportsToTheControl) {
  RecordingHtmlControl control;
  const HtmlParse parse = DescribeAndRelease(
      parser().ParseBufferToDocument(13, u"text/x-html2", kPage, static_cast<int>(sizeof kPage - 1), 0, &control));
  EXPECT_EQ(parse.text, "Hello there");
  EXPECT_TRUE(control.index);
  EXPECT_FALSE(control.follow);
  EXPECT_EQ(control.links, std::vector<std::string>{"x.html?a=1&b=2"});
}

TEST_F(HtmlParserHostTest, FilesAreMappedAndEmptyOnesGiveNone) {
  const HtmlParse parse =
      DescribeAndRelease(parser().ParseDocumentByExtension(13, WidenLatin1(WriteFile("page.html", kPage)), 0));
  EXPECT_EQ(parse.text, "Hello there");
  EXPECT_EQ(parse.title, "Page");
  // Both names carry the mapped extension, so it is the empty or absent file, not a failed lookup,
  // that gives no document.
  EXPECT_FALSE(DescribeAndRelease(parser().ParseDocumentByExtension(13, WidenLatin1(WriteFile("e.html", "")), 0)).made);
  EXPECT_FALSE(
      DescribeAndRelease(parser().ParseDocumentByExtension(13, WidenLatin1(server_.tree().Child("no.html")), 0)).made);
  // An empty buffer is a document.
  const HtmlParse empty = DescribeAndRelease(parser().ParseBuffer(13, u"text/html", "", 0, 0));
  EXPECT_TRUE(empty.made);
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.title, "");
}

}  // namespace
}  // namespace Toveld
