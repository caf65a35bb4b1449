/*
 * Feeds random HTML to HTMLParser and checks that each parse gives a document whose text stays
 * within its bounds. Each shard seeds one HtmlGenerator, which strings random pieces together and
 * sometimes damages the bytes; the test then draws the comment control and the character set from
 * the same generator. Because one random stream drives every choice, adding, dropping or
 * reordering a draw changes the later documents of the shard, and a given document is generated
 * again only by replaying those before it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "parsers/fennick/HTMLParser.h"
#include "runtime/Log.h"
#include "tests/parsers/HtmlParsing.h"
#include "tests/support/CapturingLogSink.h"

namespace Toveld {
namespace {

// 10^5 generated and mutated documents in all, split into shards that run
// as separate tests.
constexpr int kShards = 10;
constexpr int kDocumentsPerShard = 10000;

// Builds documents from pieces of HTML, mostly well-formed, some cut.
class HtmlGenerator {
 public:
  explicit HtmlGenerator(unsigned seed) : random_(seed) {}

  std::string Document() {
    std::string html;
    const int pieces = Below(24);
    for (int i = 0; i < pieces; ++i) AppendPiece(html);
    if (Below(3) == 0) Mutate(html);
    return html;
  }

  // n must not be 0. The result runs from 0 to n - 1, and a plain remainder of std::mt19937 gives
  // the same sequence with every standard library, which std::uniform_int_distribution does not
  // promise.
  unsigned Below(unsigned n) { return static_cast<unsigned>(random_() % n); }

 private:
  template <size_t N>
  const char* Pick(const char* const (&choices)[N]) {
    return choices[Below(N)];
  }

  void AppendPiece(std::string& html) {
    static const char* const kTags[] = {"body",   "p",       "/p",        "br",     "br/",   "pre",    "/pre",
                                        "script", "/script", "style",     "/style", "title", "/title", "a",
                                        "/a",     "img",     "meta",      "base",   "frame", "area",   "h5",
                                        "/h6",    "td",      "x-unknown", "BODY",   "Pre"};
    static const char* const kAttributes[] = {"href", "src", "name", "content", "http-equiv", "class"};
    static const char* const kValues[] = {"robots",
                                          "none",
                                          "NOINDEX,nofollow",
                                          "content-type",
                                          "text/html; charset=windows-1251",
                                          "text/html; charset=utf-8",
                                          "charset=",
                                          "charset=x-bad",
                                          "charset=ks_c_5601-1987",
                                          "/vlox_contents//prod_images/p.gif",
                                          "a?b&amp;c&#38;d",
                                          ""};
    // Among the edge values, 65536 is the first character that needs a surrogate pair, 55296 the
    // first surrogate, 1114111 the last code point, and the twenty-digit number overflows 64 bits.
    static const char* const kEntities[] = {"&amp;",
                                            "&lt",
                                            "&nbsp;",
                                            "&AACUTE;",
                                            "&bogus;",
                                            "&",
                                            "&#",
                                            "&#65;",
                                            "&#0;",
                                            "&#x41;",
                                            "&#65536;",
                                            "&#55296;",
                                            "&#99999999999999999999;",
                                            "&#1114111",
                                            "&copy"};
    static const char* const kText[] = {
        "word", " ", "\t\r\n", "  ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x82", "\xC3", "\xFF",
        "<",    ">", "\"",     "'",  "="};
    static const char* const kComments[] = {"<!--start-->", "<!--end-->",      "<!--both-->", "<!-- x -->", "<!--",
                                            "-->",          "<!DOCTYPE html>", "<!x",         "<!"};
    // Of six equally likely draws, two give a tag, one an entity, one a comment and two (4 and 5)
    // text.
    switch (Below(6)) {
      case 0:
      case 1: {
        html += '<';
        html += Pick(kTags);
        const int attributes = Below(3);
        for (int i = 0; i < attributes; ++i) {
          html += ' ';
          html += Pick(kAttributes);
          const char* quote = Pick({"\"", "'", "", ""});
          html += '=';
          html += quote;
          html += Pick(kValues);
          // One time in eight a quoted value stays open, so the pieces after it may become part of
          // the value.
          if (Below(8) != 0) html += quote;
        }
        if (Below(8) != 0) html += '>';
        break;
      }
      case 2:
        html += Pick(kEntities);
        break;
      case 3:
        html += Pick(kComments);
        break;
      default:
        html += Pick(kText);
        break;
    }
  }

  // Flips, inserts, deletes or cuts bytes.
  void Mutate(std::string& html) {
    const int changes = 1 + Below(4);
    // Erasing the only byte or cutting at 0 empties the document, and Below(0) would divide by
    // zero, so emptiness is tested before each change.
    for (int i = 0; i < changes && !html.empty(); ++i) {
      const size_t at = Below(static_cast<unsigned>(html.size()));
      switch (Below(4)) {
        case 0:
          html[at] = static_cast<char>(Below(256));
          break;
        case 1:
          html.insert(at, 1, static_cast<char>(Below(256)));
          break;
        case 2:
          html.erase(at, 1);
          break;
        default:
          html.resize(at);
          break;
      }
    }
  }

  std::mt19937 random_;
};

class HtmlParserFuzzTest : public ::testing::TestWithParam<int> {
 protected:
  HtmlParserFuzzTest() { UseHostFunctionsForHtml(); }

  // Declared before logScope_, which takes its address: members are built in this order and
  // destroyed in reverse.
  CapturingLogSink log_;
  LogSinkScope logScope_{&log_};
};

// No document crashes the parser or makes it write past its output: the
// text is never longer than the input, and always terminated.
TEST_P(HtmlParserFuzzTest, GeneratedDocumentsParseWithinTheirOutput) {
  HtmlGenerator generator(20240601u + static_cast<unsigned>(GetParam()));
  const int kCharsets[] = {13, 13, 13, 13, 1, 19, 11, 12, 9};
  for (int i = 0; i < kDocumentsPerShard; ++i) {
    const std::string html = generator.Document();
    RecordingHtmlControl control;
    // These strings match the generator's start, end and both comments, so about a quarter of the
    // documents are parsed with comment control.
    if (generator.Below(4) == 0) {
      control.startComment = u"start";
      control.endComment = u"end";
      control.bothComment = u"both";
    }
    const int charset = kCharsets[generator.Below(sizeof kCharsets / sizeof kCharsets[0])];
    std::unique_ptr<IDocumentParser2, InterfaceReleaser> parser(new HTMLParser());
    IDocument* document = parser->Parse(html.data(), static_cast<int>(html.size()), charset, &control);
    ASSERT_NE(document, nullptr) << html;
    const int length = document->GetTextLength();
    // Compares text units with input bytes: a decimal reference to 65536 takes eight bytes and
    // gives two units, a surrogate pair.
    ASSERT_LE(length, static_cast<int>(html.size())) << html;
    // Equal only if the terminator stands exactly at the reported length, so a NUL byte that
    // Mutate puts into the input must not reach the text.
    ASSERT_EQ(WLength(document->GetText()), static_cast<size_t>(length));
    document->Release();
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, HtmlParserFuzzTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace Toveld
