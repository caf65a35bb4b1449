/*
 * Checks helpers around the Xerces-C++ parser: picking an element's text or CDATA, logging parse
 * errors, and copying UTF-16 strings into fixed buffers. The fixture starts the library once for
 * the suite and parses documents from memory. The logging tests work in a server tree of their own
 * and read the general log back.
 */
#include "runtime/XMLText.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/ErrorReporter.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

class XMLTextTest : public ::testing::Test {
 protected:
  // The suite hooks run before the first fixture is built and after the last is destroyed, so each
  // parser is gone before the library terminates.
  static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
  static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

  // Parses `xml` with `reporter` as the error handler; the parser keeps the
  // document.
  xercesc::DOMElement* Parse(const std::string& xml, xercesc::ErrorHandler* reporter) {
    // Replacing the parser frees the document of the previous one, so elements from an earlier
    // call must not be used after this.
    parser_ = std::make_unique<xercesc::XercesDOMParser>();
    parser_->setErrorHandler(reporter);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "test");
    parser_->parse(source);
    xercesc::DOMDocument* document = parser_->getDocument();
    return document != nullptr ? document->getDocumentElement() : nullptr;
  }

  std::unique_ptr<xercesc::XercesDOMParser> parser_;
};

TEST_F(XMLTextTest, ElementTextIsTheFirstTextChild) {
  ErrorReporter reporter("t.xml");
  xercesc::DOMElement* root = Parse(
      "<r><commented><!-- note -->text<x/>later</commented><cdataOnly><![CDATA[raw]]></cdataOnly>"
      "<mixed><![CDATA[first]]>plain<![CDATA[second]]></mixed><empty/><child><x>inner</x></child></r>",
      &reporter);
  ASSERT_NE(root, nullptr);
  // The search covers all descendants and takes the first match, which works because each name
  // looked up occurs once in the document.
  auto element = [&](const char16_t* name) {
    return static_cast<xercesc::DOMElement*>(root->getElementsByTagName(name)->item(0));
  };
  EXPECT_EQ(GetElementText(element(u"commented")), u"text");
  // In the DOM a CDATA section is a kind of text node, so the two lookups have to tell them apart
  // by node type.
  EXPECT_EQ(GetElementText(element(u"cdataOnly")), u"");
  EXPECT_EQ(GetElementCData(element(u"cdataOnly")), u"raw");
  // Each lookup skips the other kind and stops at the first of its own, so the second CDATA
  // section is ignored.
  EXPECT_EQ(GetElementText(element(u"mixed")), u"plain");
  EXPECT_EQ(GetElementCData(element(u"mixed")), u"first");
  EXPECT_EQ(GetElementText(element(u"empty")), u"");
  EXPECT_EQ(GetElementCData(element(u"empty")), u"");
  EXPECT_EQ(GetElementText(element(u"child")), u"");  // text of grandchildren is not the element's
  EXPECT_EQ(GetElementText(nullptr), u"");
}

TEST_F(XMLTextTest, ParseErrorLogsOneLineWithFileAndMessage) {
  ScopedServerTree server;
  ErrorReporter reporter("a.xml");
  Parse("<a><b></a>", &reporter);
  const std::string log = server.GeneralLogText();
  const std::string marker = ":Error parsing 'a.xml' message: ";
  const size_t at = log.find(marker);
  ASSERT_NE(at, std::string::npos) << log;
  // With an empty message the line break would sit exactly at the end of the marker; a greater
  // position means at least one character between them.
  EXPECT_GT(log.find('\n', at), at + marker.size()) << "empty message: " << log;
  EXPECT_EQ(log.find(marker, at + 1), std::string::npos) << "more than one line: " << log;
}

TEST_F(XMLTextTest, WarningLogsNothingAndLongMessagesAreWrittenWhole) {
  ScopedServerTree server;
  ErrorReporter reporter("b.xml");
  const WString longMessage(3000, u'm');
  const xercesc::SAXParseException exception(longMessage.c_str(), u"", u"b.xml", 1, 1);
  reporter.warning(exception);
  reporter.resetErrors();
  // This has to come before the call to error, which creates the log file.
  EXPECT_FALSE(std::filesystem::exists(server.GeneralLogPath()));
  reporter.error(exception);
  const std::string log = server.GeneralLogText();
  // The parser's message is written whole.
  const std::string expected = "Error parsing 'b.xml' message: " + std::string(3000, 'm') + " (line 1, column 1)\n";
  // Only the end of the log is compared, since other text precedes it on the line. The size check
  // keeps the unsigned subtraction below from wrapping.
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
}

// The capacity includes the terminator: 128 gives 127 units and a zero at index 127. The buffer is
// two units larger, so a write past the capacity would overwrite a filler.
TEST(CopyXMLStringTest, CutsToCapacityWithATerminator) {
  WString source;
  for (int i = 0; i < 200; ++i) source.push_back(static_cast<WChar>(u'A' + i % 26));
  WChar buffer[130];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  CopyXMLString(source.c_str(), buffer, 128);
  EXPECT_EQ(WString(buffer), source.substr(0, 127));
  EXPECT_EQ(buffer[128], u'#');  // nothing beyond the capacity

  CopyXMLString(u"short", buffer, 128);
  EXPECT_EQ(WString(buffer), u"short");
  // A null source gives an empty string.
  CopyXMLString(nullptr, buffer, 128);
  EXPECT_EQ(buffer[0], 0);
  buffer[0] = u'#';
  // A capacity of 1 has room for the terminator alone; with 0 nothing may be written, so the
  // filler stays.
  CopyXMLString(u"x", buffer, 1);
  EXPECT_EQ(buffer[0], 0);
  buffer[0] = u'#';
  CopyXMLString(u"x", buffer, 0);
  EXPECT_EQ(buffer[0], u'#');
}

}  // namespace
}  // namespace Toveld
