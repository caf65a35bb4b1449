// The HTML parser and the character sets of pages: sets named by the web's
// labels and sets that make more characters than bytes.
#include <gtest/gtest.h>

#include <string>

#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/parsers/HtmlParsing.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld {
namespace {

class HtmlParserCharsetTest : public ::testing::Test {
 protected:
  HtmlParserCharsetTest() { UseHostFunctionsForHtml(); }

  CapturingLogSink log_;
  LogSinkScope logScope_{&log_};
};

// The same label names the same set in a "meta" as in the caller's
// declaration (an HTTP header's charset), and the set reads as browsers
// read it.
TEST_F(HtmlParserCharsetTest, ALabelOfTheWebNamesTheSameSetInAMetaAsInAHeader) {
  const struct {
    const char* label;
    std::string bytes;
    std::string text;
  } cases[] = {
      // 丂 is GBK's, beyond GB2312; U+00A5 is four bytes of GB18030.
      {"gbk", "\x81\x40\xD6\xD0", "\xE4\xB8\x82\xE4\xB8\xAD"},
      {"x-gbk", "\x81\x40", "\xE4\xB8\x82"},
      {"cp936", "\x81\x40", "\xE4\xB8\x82"},
      {"gb2312", "\x81\x40", "\xE4\xB8\x82"},
      {"gb18030", "\x81\x30\x84\x36", "\xC2\xA5"},
      {"x-euc-jp", "\xA4\xA2", "\xE3\x81\x82"},
      // ① and 髙 are windows-31j's; 0x5C is a backslash.
      {"windows-31j", "\x87\x40\xFB\xFC\\", "\xE2\x91\xA0\xE9\xAB\x99\\"},
      {"ms_kanji", "\x87\x40", "\xE2\x91\xA0"},
      {"csshiftjis", "\x82\xA0", "\xE3\x81\x82"},
      {"shift_jis", "\x87\x40", "\xE2\x91\xA0"},
      {"big5-hkscs", "\xA4\xA4", "\xE4\xB8\xAD"},
      {"koi8", "\xED\xCF\xD3\xCB\xD7\xC1", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
      // 갂 is beyond EUC-KR, in the unified Hangul code.
      {"windows-949", "\x81\x41\xB0\xA1", "\xEA\xB0\x82\xEA\xB0\x80"},
      {"korean", "\x81\x41", "\xEA\xB0\x82"},
      {"euc-kr", "\x81\x41", "\xEA\xB0\x82"},
      // Sets the table lacks.
      {"tis-620", "\xA1\x80", "\xE0\xB8\x81\xE2\x82\xAC"},
      {"iso-8859-13", "\xE0", "\xC4\x85"},
      {"koi8-u", "\xA4", "\xD1\x94"},
      {"x-mac-cyrillic", "\x80", "\xD0\x90"},
      {"ISO-8859-9", "\x80\xDD", "\xE2\x82\xAC\xC4\xB0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int declared = CharsetOfLabel(c.label);
    EXPECT_GE(declared, 0);
    EXPECT_EQ(ParseHtml("<body>" + c.bytes, declared | kCharsetDeclared).text, c.text);
    EXPECT_EQ(ParseHtml("<meta charset=\"" + std::string(c.label) + "\"><body>" + c.bytes, 1).text, c.text);
  }
  EXPECT_TRUE(log_.Lines().empty());
  // A web-only set is no number of a caller's own.
  EXPECT_FALSE(ParseHtml("<body>x", CharsetOfLabel("tis-620")).made);
}

// A set may make more characters than it has bytes (TSCII: 0x82 is the
// four characters of "ஸ்ரீ"): the text and the title read whole.
TEST_F(HtmlParserCharsetTest, TextWithMoreCharactersThanBytesReadsWhole) {
  const std::string sri = "\xE0\xAE\xB8\xE0\xAF\x8D\xE0\xAE\xB0\xE0\xAF\x80";
  std::string bytes;
  std::string text;
  for (int i = 0; i < 600; ++i) {
    bytes += "\x82 ";
    text += sri + " ";
  }
  const HtmlParse parse = ParseHtml("<meta charset=TSCII><title>\x82\x82</title><body>" + bytes + "after", 13);
  EXPECT_EQ(parse.title, sri + sri);
  EXPECT_EQ(parse.text, text + "after");
}

}  // namespace
}  // namespace Toveld
