#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parsers/fennick/HTMLParser.h"
#include "parsers/fennick/HtmlParserControl.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "tests/parsers/HtmlParsing.h"
#include "tests/parsers/ParserHostFixture.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

class HtmlParserTest : public ::testing::Test {
 protected:
  HtmlParserTest() { UseHostFunctionsForHtml(); }

  CapturingLogSink log_;
  LogSinkScope logScope_{&log_};
};

// What one document gives: text, title, attributes, robots flags, links.
TEST_F(HtmlParserTest, DocumentsGiveTextTitleAttributesFlagsAndLinks) {
  const struct {
    std::string html;
    int charset;
    std::string text;
    std::string title;
    Attributes attributes;
    bool index;
    bool follow;
    std::vector<std::string> links;
  } cases[] = {
      // Text only inside a body.
      {"<title>T</title><p>para</p>", 13, "", "T", {}, true, true, {}},
      {"<html><body>  one \t\r\n two   three </body>", 13, "one two three ", "", {}, true, true, {}},
      // Suppressed parts; a "style" inside a "script" ends it at its own
      // closing tag.
      {"<body>a<script>x<b>y</b></script>b<select>s</select><textarea>t</textarea><noindex>n</noindex>c",
       13,
       "abc",
       "",
       {},
       true,
       true,
       {}},
      {"<body>a<script>x<style>y</style>z</script>b", 13, "azb", "", {}, true, true, {}},
      // "pre" keeps white space and adds nothing itself.
      {"<body><pre class=x> a\n  b</pre>  c", 13, " a\n  b c", "", {}, true, true, {}},
      // Line breaks: one for "br" (also written "<br/>"), two where a block
      // begins or ends, so that words either side never run together.
      {"<body>a<br>b<P>c</h5>d</h6>e<br/>f<li>g</li>h<br />i", 13, "a\nb\n\nc\n\nd\n\ne\nf\n\ng\n\nh\ni", "", {}, true, true, {}},
      {"<body><p>stolica</p><a>g</a><dt>t</dt><dd>d</dd><td>c</td><th>h</th>.", 13,
       "\n\nstolica\n\ng\n\nt\n\n\n\nd\n\n\n\nc\n\n\n\nh\n\n.", "", {}, true, true, {}},
      // Named references.
      {"<body>&aacute;&Aacute;&AACUTE;x&nbsp;y&lt;&copy z&bogus; a&b &",
       13,
       "\xC3\xA1\xC3\x81\xC3\x81x y<\xC2\xA9 z&bogus; a&b &",
       "",
       {},
       true,
       true,
       {}},
      {"<body>& amp", 13, "& amp", "", {}, true, true, {}},
      // A decimal reference that reaches the end gives nothing.
      {"<body>x&#65;&#66", 13, "xA", "", {}, true, true, {}},
      // The title's bytes, its references decoded, its markup and white
      // space kept.
      {"<title> A &amp; <b>B</b> </title><body>t", 13, "t", " A & <b>B</b> ", {}, true, true, {}},
      {"ab</title>c", 13, "", "ab", {}, true, true, {}},
      {"<body>a<title>b c", 13, "a", "", {}, true, true, {}},
      // A comment that the input ends with, or never closed, is text.
      {"<body>a<!--b-->", 13, "a--b-->", "", {}, true, true, {}},
      {"<body>a<!--b", 13, "a--b", "", {}, true, true, {}},
      {"<body>a<!-- b -->c<!DOCTYPE x>d<!x", 13, "acdx", "", {}, true, true, {}},
      // An unclosed quoted value swallows the rest.
      {"<body>a<span class=\"x>b c", 13, "a", "", {}, true, true, {}},
      // Robots.
      {"<meta name=\"ROBOTS\" content=\"NOINDEX,follow\">", 13, "", "", {}, false, true, {}},
      {"<meta name=robots content=none>", 13, "", "", {}, false, false, {}},
      {"<meta name=robots content=nonesuch>", 13, "", "", {}, true, true, {}},
      {"<meta name=robots content=\"index, nofollow\">", 13, "", "", {}, true, false, {}},
      // Meta pairs, in order, duplicates kept.
      {"<meta name=Author content='Ann'><META NAME=author CONTENT=Bob><meta name=x>",
       13,
       "",
       "",
       {{"author", "Ann"}, {"author", "Bob"}, {"x", ""}},
       true,
       true,
       {}},
      // A page's meta never sets what the crawl sets (its URL, its key, its
      // crawler, its times) nor its title, in any letter case; other names
      // beginning with "__" it may set.
      {"<meta name=__url content=/victim/report.txt><meta name=__URL content=x><meta name=__raw_url content=r>"
       "<meta name=__uri content=u><meta name=__Crawler content=c><meta name=__modified content=1>"
       "<meta name=__inserted content=2><meta name=__title content=t><meta name=__context content=3>"
       "<meta name=__category content=news><meta name=__urls content=y>",
       13,
       "",
       "",
       {{"__context", "3"}, {"__category", "news"}, {"__urls", "y"}},
       true,
       true,
       {}},
      // A declared character set switches the converter, also for what
      // waits in the chunk.
      {"<body>\xC0<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\xE1",
       1,
       "\xD0\x90\xD0\xB1",
       "",
       {},
       true,
       true,
       {}},
      {"<meta http-equiv=content-type content='text/html;charset=KS_C_5601-1987'><body>\xB0\xA1",
       1,
       "\xEA\xB0\x80",
       "",
       {},
       true,
       true,
       {}},
      // Links: named references decoded, numeric ones kept.
      {"<a href=\"a?b=1&amp;c=2\">x</a><a HREF='a?b=1&#38;c=2'><area href=m.html><frame src=f.html><a name=n>",
       13,
       "",
       "",
       {},
       true,
       true,
       {"a?b=1&c=2", "a?b=1&#38;c=2", "m.html", "f.html"}},
      {"<a href=\"x&eacute;&amp;lt;\">", 13, "", "", {}, true, true, {"x\xC3\xA9&lt;"}},
      // The image rule, in any case.
      {"<img alt=a src=\"/VLOX_contents//Prod_Images/pic.jpg\"><img src=/other/p.jpg>",
       13,
       "",
       "",
       {{"image", "pic.jpg"}},
       true,
       true,
       {}},
      // A final '<' or unfinished tag name is dropped.
      {"<body>ab<", 13, "ab", "", {}, true, true, {}},
      {"<body>ab<di", 13, "ab", "", {}, true, true, {}},
      {"<body>ab</", 13, "ab", "", {}, true, true, {}},
      {"<body>a < b </ c", 13, "a < b </ c", "", {}, true, true, {}},
      // Empty input: empty text and title.
      {"", 13, "", "", {}, true, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    RecordingHtmlControl control;
    const HtmlParse parse = ParseHtml(c.html, c.charset, &control);
    ASSERT_TRUE(parse.made);
    EXPECT_EQ(parse.text, c.text);
    EXPECT_EQ(parse.title, c.title);
    EXPECT_EQ(parse.attributes, c.attributes);
    EXPECT_EQ(control.index, c.index);
    EXPECT_EQ(control.follow, c.follow);
    EXPECT_EQ(control.links, c.links);
  }
  // Only the documents whose text stands outside any body say so.
  std::vector<std::string> lines;
  for (const auto& line : log_.Lines()) lines.push_back(std::to_string(line.level) + " " + line.text);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2 No text in a document: its 27 bytes read as UTF-8 give none (no body element was found)",
                       "2 No text in a document: its 11 bytes read as UTF-8 give none (no body element was found)",
                       "2 No text in a document: its 99 bytes read as UTF-8 give none (no body element was found)"}));
}

TEST_F(HtmlParserTest, BaseUrlIsTakenAsWritten) {
  RecordingHtmlControl control;
  ParseHtml("<base target=x href=\"http://h/a&amp;b/\"><base href=http://other/>", 13, &control);
  EXPECT_EQ(control.baseUrl, "http://other/");
  ParseHtml("<base target=x href=\"http://h/a&amp;b/\">", 13, &control);
  EXPECT_EQ(control.baseUrl, "http://h/a&amp;b/");
}

TEST_F(HtmlParserTest, UnknownDeclaredCharsetKeepsTheParsesOwn) {
  const HtmlParse parse =
      ParseHtml("<meta http-equiv=\"content-type\" content=\"text/html; charset=x-nonesuch\"><body>caf\xE9", 1);
  EXPECT_EQ(parse.text, "caf\xC3\xA9");
  EXPECT_TRUE(log_.Has(2, "Couldn't find converter x-nonesuch using default"));
  // A set of the table that glibc cannot convert is unknown too.
  ParseHtml("<meta http-equiv=\"content-type\" content=\"charset=SCSU\">", 1);
  EXPECT_TRUE(log_.Has(2, "Couldn't find converter scsu using default"));
}

TEST_F(HtmlParserTest, CharsetWithoutConverterGivesNoDocument) {
  EXPECT_FALSE(ParseHtml("<body>x", 63).made);
  EXPECT_TRUE(log_.Has(2, "Couldn't initialze converter for (null)"));
  EXPECT_FALSE(ParseHtml("<body>x", 45).made);
  EXPECT_TRUE(log_.Has(2, "Couldn't initialze converter for SCSU"));
}

// Without a control, or with one that has no HTML face, nothing is
// reported and every comment is ordinary.
TEST_F(HtmlParserTest, ControlWithoutHtmlFaceWantsNothing) {
  class PlainControl final : public InterfaceImpl<IParserControl> {
   public:
    ~PlainControl() override = default;
    void GetInterface(const InterfaceIdentifier&, void** object) override { *object = nullptr; }
    bool ShouldContinue() override { return true; }
  } plain;
  const std::string html = "<meta name=robots content=none><body><!--x-->a<a href=l>b";
  EXPECT_EQ(ParseHtml(html, 13, &plain).text, "ab");
  EXPECT_EQ(ParseHtml(html, 13, nullptr).text, "ab");
}

// Text of a long document crosses many conversion chunks; characters cut
// by a chunk's end, by a reference or by a tag still arrive whole, and
// each invalid byte is U+FFFD, so the words around it stay apart.
TEST_F(HtmlParserTest, CharactersCutByChunksAndMarkupArriveWhole) {
  std::string body;
  std::string expected;
  for (int i = 0; i < 1500; ++i) {
    body += "\xE2\x82\xAC";  // U+20AC, three bytes
    expected += "\xE2\x82\xAC";
  }
  EXPECT_EQ(ParseHtml("<body>" + body).text, expected);
  EXPECT_EQ(ParseHtml("<body>a\xE2\x82<b>\xAC"
                      "b")
                .text,
            "a\xE2\x82\xAC"
            "b");
  EXPECT_EQ(ParseHtml("<body>a\xC3&lt;\xA9").text, "a<\xC3\xA9");
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(ParseHtml("<body>a\xFF\xFE"
                      "b\xC3(c\xE2\x82")
                .text,
            "a" + replacement + replacement + "b" + replacement + "(c" + replacement + replacement);
  EXPECT_EQ(ParseHtml("<body>na\xEFve caf\xE9").text, "na" + replacement + "ve caf" + replacement);
  // Shift_JIS: a two-byte character cut by a tag.
  EXPECT_EQ(ParseHtml("<body>\x82<i>\xA0", 19).text, "\xE3\x81\x82");
}

TEST_F(HtmlParserTest, CommentControlLimitsTheIndexedText) {
  RecordingHtmlControl control;
  control.startComment = u"start";
  control.endComment = u"end";
  control.bothComment = u"both";
  const struct {
    std::string html;
    std::string text;
  } cases[] = {
      {"<body>a<!--start-->b<!--end-->c<!--start-->d", "bd"},
      // A comment accepted as both start and end ends the region at once.
      {"<body>a<!--start-->b<!--both-->c", "b"},
      {"<body>a<!--both-->b<!--start-->c", "c"},
      // Comment control does not open the body.
      {"<!--start-->a<body>b", "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(ParseHtml(c.html, 13, &control).text, c.text);
  }
  EXPECT_TRUE(log_.Lines().empty());

  // Long comments are compared by their first 1023 units.
  control.commentLengths.clear();
  control.startComment = WString(1023, u'x');
  const HtmlParse parse = ParseHtml("<body>a<!--" + std::string(2000, 'x') + "-->b", 13, &control);
  EXPECT_EQ(parse.text, "b");
  EXPECT_EQ(control.commentLengths, std::vector<int>{1023});
}

TEST_F(HtmlParserTest, NoStartCommentIsLoggedWithTheTitle) {
  RecordingHtmlControl control;
  control.startComment = u"start";
  const HtmlParse parse = ParseHtml("<title>The &amp; title</title><body>text<!--other-->", 13, &control);
  ASSERT_TRUE(parse.made);
  EXPECT_EQ(parse.text, "");
  EXPECT_EQ(log_.Lines().size(), 1u);
  // Only the title's bytes, not the input after them.
  EXPECT_TRUE(log_.Has(2, "Start tag not seen for The &amp; title"));
  // A title range that ends before it starts is empty.
  ParseHtml("</title><title>abc", 13, &control);
  EXPECT_TRUE(log_.Has(2, "Start tag not seen for "));
}

// The title and the "meta" values are text: their character references
// read as they do in the body, whatever stands around them.
TEST_F(HtmlParserTest, TitleAndMetaValuesDecodeReferencesAsTheTextDoes) {
  const struct {
    std::string written;
    std::string text;
  } cases[] = {
      {"ctypes &#8212; A foreign function library", "ctypes \xE2\x80\x94 A foreign function library"},
      {"&Eacute;t&eacute; &amp;&lt;&gt;&quot;", "\xC3\x89t\xC3\xA9 &<>\""},
      {"&copy 2024 &AACUTE;", "\xC2\xA9 2024 \xC3\x81"},
      {"&#128512;&#65", "\xF0\x9F\x98\x80" "A"},
      {"& &bogus; &#0; &#x41; &#; &#55296; &#1114112;", "& &bogus; &#0; &#x41; &#; &#55296; &#1114112;"},
      {"caf\xC3\xA9 &amp; cr\xC3\xA8me", "caf\xC3\xA9 & cr\xC3\xA8me"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const HtmlParse parse = ParseHtml("<title>" + c.written + "</title><meta name=\"description\" content=\"" +
                                      c.written + "\"><body>" + c.written + "<b>");
    EXPECT_EQ(parse.text, c.text);
    EXPECT_EQ(parse.title, c.text);
    EXPECT_EQ(parse.attributes, (Attributes{{"description", c.text}}));
  }
  // In a set other than UTF-8, around the references.
  const HtmlParse latin =
      ParseHtml("<title>d\xE9j\xE0 &#8212; vu</title><meta name=k&eacute; content='&#233;t\xE9'>", 0);
  EXPECT_EQ(latin.title, "d\xC3\xA9j\xC3\xA0 \xE2\x80\x94 vu");
  EXPECT_EQ(latin.attributes, (Attributes{{"k\xC3\xA9", "\xC3\xA9t\xC3\xA9"}}));
}

// A document that declares its set, in either form of "meta", is read in
// it; one that declares none is read as UTF-8 when its bytes are that,
// otherwise in the set the caller gave.
TEST_F(HtmlParserTest, DeclaredOrUndeclaredCharsetDecidesHowTheTextReads) {
  const std::string zoll = "<title>Zoll \xE2\x80\x94 Regeln</title><body>Regulierungsbeh\xC3\xB6rde";
  // Curly quotes 0x93 and 0x94 of windows-1252 around Latin-1 letters.
  const std::string guide = "<title>\x93" "Caf\xE9\x94 cr\xE8me guide</title><body>\x93" "Caf\xE9\x94 cr\xE8me guide";
  const std::string kGuide = "\xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D cr\xC3\xA8me guide";
  const struct {
    std::string html;
    int charset;
    std::string title;
    std::string text;
  } cases[] = {
      // Declared.
      {"<meta charset=\"utf-8\">" + zoll + " \xFF", 0, "Zoll \xE2\x80\x94 Regeln",
       "Regulierungsbeh\xC3\xB6rde \xEF\xBF\xBD"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">" + zoll + " \xFF",
       0,
       "Zoll \xE2\x80\x94 Regeln",
       "Regulierungsbeh\xC3\xB6rde \xEF\xBF\xBD"},
      {"<META CHARSET=' Windows-1251 '><body>\xC0\xE1", 0, "", "\xD0\x90\xD0\xB1"},
      {"<meta charset=windows-1251><body>\xC0\xE1", 13, "", "\xD0\x90\xD0\xB1"},
      // A declaration holds also for bytes that would read as UTF-8.
      {"<meta charset=\"iso-8859-1\"><body>caf\xC3\xA9", 13, "", "caf\xC3\x83\xC2\xA9"},
      {"<meta http-equiv=content-type content=\"text/html; charset=iso-8859-1\"><body>caf\xC3\xA9",
       13,
       "",
       "caf\xC3\x83\xC2\xA9"},
      {"<meta charset=\"\"><body>caf\xE9", 0, "", "caf\xC3\xA9"},
      // ISO-8859-1, by any of its names, and US-ASCII read as windows-1252:
      // 0x80 to 0x9F are quotes, dashes and the euro sign.
      {"<meta charset=iso-8859-1>" + guide, 13, kGuide, kGuide},
      {"<meta http-equiv=content-type content='text/html; charset=ISO-8859-1'>" + guide, 13, kGuide, kGuide},
      {"<meta charset=latin1>" + guide, 13, kGuide, kGuide},
      {"<meta charset=us-ascii>" + guide, 13, kGuide, kGuide},
      {"<meta charset=ascii><body>\x80 \x85", 13, "", "\xE2\x82\xAC \xE2\x80\xA6"},
      // A byte that is no character of the declared set is U+FFFD in the
      // title and the text alike.
      {"<meta charset=utf-8><title>a\xE9" "b</title><body>c\xC3", 0, "a\xEF\xBF\xBD" "b", "c\xEF\xBF\xBD"},
      {"<meta charset=windows-1252><title>\x81</title><body>\x8D", 0, "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      // Undeclared.
      {zoll, 0, "Zoll \xE2\x80\x94 Regeln", "Regulierungsbeh\xC3\xB6rde"},
      {"<body>caf\xE9", 0, "", "caf\xC3\xA9"},
      {"<body>caf\xC3\xA9 d\xE9j\xE0", 0, "", "caf\xC3\x83\xC2\xA9 d\xC3\xA9j\xC3\xA0"},
      {guide, 0, kGuide, kGuide},
      {guide, 7, kGuide, kGuide},
      {"<body>\xC0\xE1", 34, "", "\xD0\x90\xD0\xB1"},
      {"<body>\xF0\x9F\x98\x80", 34, "", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    const HtmlParse parse = ParseHtml(c.html, c.charset);
    EXPECT_EQ(parse.title, c.title);
    EXPECT_EQ(parse.text, c.text);
  }
  EXPECT_TRUE(log_.Lines().empty());
  // A set that has no converter falls back to how the document reads
  // undeclared.
  EXPECT_EQ(ParseHtml("<meta charset=x-nonesuch><body>caf\xC3\xA9", 0).text, "caf\xC3\xA9");
  EXPECT_TRUE(log_.Has(2, "Couldn't find converter x-nonesuch using default"));
}

// A byte-order mark is the strongest declaration and no text; then the
// caller's declared set; only then the document's own "meta". UTF-16,
// with a mark or without, reads whole, whatever its "meta" says; a "meta"
// naming UTF-16 in a document read byte by byte means UTF-8; a NUL parts
// the words around it.
TEST_F(HtmlParserTest, ByteOrderMarksAndDeclaredSetsComeBeforeTheDocumentsOwn) {
  const std::string page = "<html><head><meta charset=\"utf-16\"><title>K\xC3\xB6ln &amp; Bonn</title></head>"
                           "<body><p>Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC" "5</p></body></html>";
  const std::string title = "K\xC3\xB6ln & Bonn";
  const std::string text = "\n\nGr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC" "5\n\n";
  const std::string cyrillic = "<meta charset=utf-8><title>\xC7\xE0\xE3\xEE\xEB\xEE\xE2\xEE\xEA</title><body>\xCC\xEE\xF1\xEA\xE2\xE0";
  const struct {
    const char* what;
    std::string html;
    int charset;
    std::string title;
    std::string text;
  } cases[] = {
      {"UTF-16LE mark", "\xFF\xFE" + Utf16Bytes(page, false), 0, title, text},
      {"UTF-16BE mark", "\xFE\xFF" + Utf16Bytes(page, true), 34, title, text},
      {"UTF-16LE without mark", Utf16Bytes(page, false), 0, title, text},
      {"UTF-16BE without mark", Utf16Bytes(page, true), 0, title, text},
      {"UTF-8 mark over a meta", "\xEF\xBB\xBF<meta charset=windows-1251>" + page, 0, title, text},
      {"UTF-8 mark over a declared set", "\xEF\xBB\xBF" + page, 34 | kCharsetDeclared, title, text},
      {"meta naming UTF-16 read byte by byte", page, 0, title, text},
      {"declared set over a meta", cyrillic, 34 | kCharsetDeclared,
       "\xD0\x97\xD0\xB0\xD0\xB3\xD0\xBE\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xBA",
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
      {"declared UTF-16LE", Utf16Bytes(page, false), kCharsetUtf16LE | kCharsetDeclared, title, text},
      {"NUL in 8-bit text", std::string("<body>one\0two<pre>a\0b</pre>", 27), 0, "", "one twoa b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HtmlParse parse = ParseHtml(c.html, c.charset);
    EXPECT_EQ(parse.title, c.title);
    EXPECT_EQ(parse.text, c.text);
  }
  EXPECT_TRUE(log_.Lines().empty());
}

// "charset=" at the end of the content names no set: nothing after the
// value is read as one.
TEST_F(HtmlParserTest, CharsetNameIsTakenOnlyFromTheContent) {
  const HtmlParse parse = ParseHtml("<meta http-equiv=content-type content=\"text/html; charset=\"><body>caf\xE9", 1);
  EXPECT_EQ(parse.text, "caf\xC3\xA9");
  EXPECT_TRUE(log_.Has(2, "Couldn't find converter  using default"));
}

// A numeric reference gives its character when it names one, with a
// surrogate pair beyond U+FFFF, and otherwise stays as written.
TEST_F(HtmlParserTest, NumericReferencesNameCharactersOrStayAsWritten) {
  const struct {
    std::string reference;
    std::string text;
  } cases[] = {
      {"&#65;", "A"},
      {"&#233", "\xC3\xA9"},
      {"&#65536;", "\xF0\x90\x80\x80"},
      {"&#1114111;", "\xF4\x8F\xBF\xBF"},
      {"&#0;", "&#0;"},
      {"&#x41;", "&#x41;"},
      {"&#;", "&#;"},
      {"&#55296;", "&#55296;"},
      {"&#57343;", "&#57343;"},
      {"&#1114112;", "&#1114112;"},
      {"&#99999999999999999999999;", "&#99999999999999999999999;"},
      {"&#00000000000000000000065;", "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(ParseHtml("<body>[" + c.reference + "]").text, "[" + c.text + "]");
  }
}

// Tag names are found whole: "p" and "a" are not taken for "pre" and
// "address".
TEST_F(HtmlParserTest, ShortTagNamesAreFound) {
  RecordingHtmlControl control;
  const HtmlParse parse = ParseHtml("<body>x<p>y<a href=l1>z</a><B>w</b><dd>v<Pre>u  t</PRE>", 13, &control);
  EXPECT_EQ(parse.text, "x\n\nyzw\n\nvu  t");
  EXPECT_EQ(control.links, std::vector<std::string>{"l1"});
}

TEST_F(HtmlParserTest, DefaultControlWritesTheCallersOutputs) {
  bool index = false;
  bool follow = false;
  std::string base;
  std::vector<std::string> links;
  class Links final : public InterfaceImpl<IStringArray> {
   public:
    explicit Links(std::vector<std::string>& l) : l_(l) {}
    ~Links() override = default;
    void Add(const char* text) override { l_.emplace_back(text); }
    const char* GetAt(int i) override { return l_[static_cast<size_t>(i)].c_str(); }
    int GetCount() override { return static_cast<int>(l_.size()); }

   private:
    std::vector<std::string>& l_;
  } linkList(links);
  class Base final : public InterfaceImpl<IString> {
   public:
    explicit Base(std::string& s) : s_(s) {}
    ~Base() override = default;
    void Assign(const char* text) override { s_ = text; }
    const char* GetValue() override { return s_.c_str(); }

   private:
    std::string& s_;
  } baseUrl(base);
  const std::string html = "<meta name=robots content=nofollow><base href=b/><a href=l>x";
  std::unique_ptr<IDocumentParser, InterfaceReleaser> parser(new HTMLParser());
  const HtmlParse parse = DescribeAndRelease(
      parser->Parse(html.data(), static_cast<int>(html.size()), 13, &index, &follow, &baseUrl, &linkList));
  EXPECT_TRUE(parse.made);
  EXPECT_TRUE(index);
  EXPECT_FALSE(follow);
  EXPECT_EQ(base, "b/");
  EXPECT_EQ(links, std::vector<std::string>{"l"});
  // Nothing passed: nothing written, nothing wanted.
  EXPECT_TRUE(DescribeAndRelease(
                  parser->Parse(html.data(), static_cast<int>(html.size()), 13, nullptr, nullptr, nullptr, nullptr))
                  .made);
}

TEST(HtmlParserControlTest, AnswersOnlyForTheHtmlIdentifier) {
  bool index = true;
  HtmlParserControl control(&index, nullptr, nullptr, nullptr);
  void* face = &control;
  control.GetInterface(InterfaceIdentifier{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, &face);
  EXPECT_EQ(face, nullptr);
  control.GetInterface(IID_IHtmlParserControl, &face);
  ASSERT_EQ(face, static_cast<IHtmlParserControl*>(&control));
  auto* html = static_cast<IHtmlParserControl*>(face);
  html->SetIndex(false);
  html->SetFollow(false);
  EXPECT_FALSE(index);
  EXPECT_FALSE(html->WantsBaseUrl());
  EXPECT_FALSE(html->WantsLinks());
  EXPECT_FALSE(html->UsesCommentControl());
  EXPECT_TRUE(control.ShouldContinue());
}

// Releasing through either face destroys the one object once (the
// sanitizers see a leak or a double free).
TEST(HtmlParserFacesTest, ReleaseThroughEitherFace) {
  HTMLParser* first = new HTMLParser();
  static_cast<IDocumentParser*>(first)->Release();
  HTMLParser* second = new HTMLParser();
  IDocumentParser2* face = second;
  EXPECT_NE(static_cast<void*>(face), static_cast<void*>(static_cast<IDocumentParser*>(second)));
  EXPECT_TRUE(face->CanParseBuffer());
  face->Release();
}

}  // namespace
}  // namespace Toveld
