// The HTML parser and the character sets of pages: sets whose bytes the
// markup cannot be read in, sets named by the web's labels, sets that make
// more characters than bytes, and pages whose bytes give no text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parsers/StringImpl.h"
#include "parsers/fennick/HTMLParser.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/parsers/HtmlParsing.h"
#include "tests/parsers/ParserHostFixture.h"
#include "tests/support/CapturingLogSink.h"
#include "tests/support/EncodedText.h"

namespace Toveld {
namespace {

using Testing::EncodedIn;

class HtmlParserCharsetTest : public ::testing::Test {
 protected:
  HtmlParserCharsetTest() { UseHostFunctionsForHtml(); }

  CapturingLogSink log_;
  LogSinkScope logScope_{&log_};
};

const std::string kTitle = "\xE9\xA1\x8C\xE5\x90\x8D \xE3\x81\x9C\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 題名 ぜ日本語
// "ぜ" is "$<" in ISO-2022-JP, which opens a tag; "Γ院" is "&#1!", which
// is a reference.
const std::string kWords = "\xE3\x81\x9C\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xCE\x93\xE9\x99\xA2 after";
std::string JapanesePage(const std::string& head) {
  return "<html><head>" + head + "<title>" + kTitle + "</title></head><body><p>" + kWords + "</p></body></html>";
}

// A set whose bytes of ASCII stand for other characters once it shifts
// (ISO-2022, HZ, UTF-7), or always (EBCDIC), is converted before its
// markup is read, whether the caller declares it, gives it as the default
// or the page's "meta" names it; a default gives way to the page's own
// declaration.
TEST_F(HtmlParserCharsetTest, SetsThatGiveAsciisBytesOtherMeaningsAreConvertedBeforeTheMarkupIsRead) {
  const std::string text = "\n\n" + kWords + "\n\n";
  // 셉 is "<A" in ISO-2022-KR, 计 "<F" in ISO-2022-CN: each opens a tag.
  const std::string seoul = "\xEC\x84\x9C\xEC\x9A\xB8 \xEC\x85\x89";  // 서울 셉
  const std::string korean = "<html><head><title>" + seoul + "</title></head><body>" + seoul + " after</body></html>";
  const std::string jisuan = "\xE4\xB8\xAD\xE6\x96\x87 \xE8\xAE\xA1\xE7\xAE\x97";  // 中文 计算
  const std::string chinese = "<title>" + jisuan + "</title><body>" + jisuan + " after";
  const struct {
    const char* what;
    std::string html;
    int charset;
    std::string title;
    std::string text;
  } cases[] = {
      {"ISO-2022-JP declared", EncodedIn("ISO-2022-JP", JapanesePage("")), 22 | kCharsetDeclared, kTitle, text},
      {"ISO-2022-JP by default", EncodedIn("ISO-2022-JP", JapanesePage("")), 22, kTitle, text},
      {"ISO-2022-JP in a meta", EncodedIn("ISO-2022-JP", JapanesePage("<meta charset=\"iso-2022-jp\">")), 1, kTitle,
       text},
      {"ISO-2022-JP in the http-equiv form",
       EncodedIn("ISO-2022-JP",
               JapanesePage("<meta http-equiv=Content-Type content=\"text/html; charset=ISO-2022-JP\">")),
       13, kTitle, text},
      {"ISO-2022-JP-2 declared", EncodedIn("ISO-2022-JP-2", JapanesePage("")), 23 | kCharsetDeclared, kTitle, text},
      {"UTF-7 declared", EncodedIn("UTF-7", JapanesePage("")), 12 | kCharsetDeclared, kTitle, text},
      {"ISO-2022-KR declared", EncodedIn("ISO-2022-KR", korean), 24 | kCharsetDeclared, seoul, seoul + " after"},
      {"ISO-2022-CN declared", EncodedIn("ISO-2022-CN", chinese), 17 | kCharsetDeclared, jisuan, jisuan + " after"},
      // 技 is "<<" in HZ.
      {"HZ-GB-2312 declared", "<title>~{<<Ju1jLb~}</title><body>~{VPND~} ~{<<Ju~} after", 16 | kCharsetDeclared,
       "\xE6\x8A\x80\xE6\x9C\xAF\xE6\xA0\x87\xE9\xA2\x98", "\xE4\xB8\xAD\xE6\x96\x87 \xE6\x8A\x80\xE6\x9C\xAF after"},
      {"EBCDIC by default", EncodedIn("IBM1140", "<title>Caf\xC3\xA9</title><body>cr\xC3\xA8me after"), 49,
       "Caf\xC3\xA9", "cr\xC3\xA8me after"},
      // The default is only a default: the page's own declaration decides.
      {"a Shift_JIS page, ISO-2022-JP by default", EncodedIn("CP932", JapanesePage("<meta charset=shift_jis>")), 22,
       kTitle, text},
      // A "meta" in the body converts what follows it.
      {"ISO-2022-JP from a meta on", "<body>caf\xE9 <meta charset=iso-2022-jp>" + EncodedIn("ISO-2022-JP", kWords), 1,
       "", "caf\xC3\xA9 " + kWords},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HtmlParse parse = ParseHtml(c.html, c.charset);
    EXPECT_EQ(parse.title, c.title);
    EXPECT_EQ(parse.text, c.text);
  }
  EXPECT_TRUE(log_.Lines().empty());
}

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

// Bytes that hold text but give none, as UTF-16 read as windows-1252
// does, are reported with the page's URL or the file's path and the set
// they were read in; a page that gives text, or whose only text is in its
// title or a script, is not.
TEST_F(HtmlParserCharsetTest, ADocumentWhoseBytesHoldTextButGiveNoneIsReported) {
  const std::string page = "<html><head><title>T</title></head><body><p>words</p></body></html>";
  std::string utf16;
  for (const char c : page) utf16 += std::string{c, '\0'};
  // Through the face a web crawl uses: the caller's base URL names the page.
  std::unique_ptr<IDocumentParser, InterfaceReleaser> parser(new HTMLParser());
  std::string baseUrl = "http://127.0.0.1/u16.html";
  StringImpl base(baseUrl);
  bool index = true;
  bool follow = true;
  const HtmlParse parse = DescribeAndRelease(
      parser->Parse(utf16.data(), static_cast<int>(utf16.size()), 1 | kCharsetDeclared, &index, &follow, &base, nullptr));
  EXPECT_EQ(parse.text, "");
  EXPECT_TRUE(log_.Has(2, "No text in <http://127.0.0.1/u16.html>: its 134 bytes read as WINDOWS-1252 give none "
                          "(no body element was found)"));
  log_.Clear();
  for (const std::string& quiet : {page, std::string("<title>only a title</title>"),
                                   std::string("<body><script>var a = 1;</script></body>"), std::string("  ")}) {
    ParseHtml(quiet, 1);
  }
  EXPECT_TRUE(log_.Lines().empty());
}

// Through a file, the report names its path.
class HtmlParserFileCharsetTest : public ParserHostFixture {};

TEST_F(HtmlParserFileCharsetTest, ADocumentWhoseBytesHoldTextButGiveNoneIsReportedWithItsPath) {
  LinkPlugin("libFennick.so", FENNICK_PATH);
  LoadParsersXml(R"(<MimeMap MimeType="text/html" DLLName="Fennick.dll" FactoryName="HTMLParserFactory"/>)");
  const std::string path = WriteFile("nobody.html", "<p>lost words</p>");
  IDocument* document = parser().ParseDocument(13, u"text/html", WidenLatin1(path), 0);
  ASSERT_NE(document, nullptr);
  document->Release();
  EXPECT_TRUE(log_.Has(2, "No text in " + path + ": its 17 bytes read as UTF-8 give none (no body element was found)"));
}

}  // namespace
}  // namespace Toveld
