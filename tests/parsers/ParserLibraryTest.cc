#include <gtest/gtest.h>

#include "tests/parsers/ParserHostFixture.h"

namespace Toveld {
namespace {

class ParserLibraryTest : public ParserHostFixture {};

TEST_F(ParserLibraryTest, Smoke) {
  CountingPlugin plugin;
  LinkPlugin("libCounting.so", COUNTING_PARSER_PATH);
  LoadParsersXml(R"(<MimeMap MimeType="text/a" DLLName="Counting.dll" FactoryName="CountingParserFactory"/>)");
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(13, u"text/a", "abc", 3, 0)), "abc");
  EXPECT_EQ(plugin.counts().toveldInitialize, 1);
}

}  // namespace
}  // namespace Toveld
namespace Toveld {
TEST_F(ParserLibraryTest, FennickSmoke) {
  LinkPlugin("libFennick.so", FENNICK_PATH);
  LoadParsersXml(R"(<MimeMap MimeType="text/plain" DLLName="Fennick.dll" FactoryName="TextParserFactory"/>)");
  EXPECT_EQ(TextAndRelease(parser().ParseBuffer(13, u"text/plain", "h\xC3\xA9", 3, 0)), "h\xC3\xA9");
  const std::string path = WriteFile("a/b.txt", "xyz");
  IDocument* d = parser().ParseDocument(13, u"text/plain", WidenLatin1(path), 0);
  const WChar* title;
  ASSERT_TRUE(d->GetAttribute(u"__title", &title));
  EXPECT_EQ(WString(title), u"b.txt");
  EXPECT_EQ(TextAndRelease(d), "xyz");
}
}
