// Web crawls of pages in the sets the web serves: the charset a page's
// Content-Type names, by any of the web's labels, and pages whose bytes
// give no text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/crawlers/web/WebCrawlFixture.h"
#include "tests/support/EncodedText.h"

namespace Toveld {
namespace {

using Testing::EncodedIn;
using Testing::WebCrawlFixture;

class WebPageCharsetTest : public WebCrawlFixture {};

// A page reads in the set its header's charset names by any label of the
// web, as the same label in its "meta" would read; a 7-bit set's page is
// converted before its markup is read.
TEST_F(WebPageCharsetTest, APageReadsInTheSetItsHeaderNamesByAnyLabelOfTheWeb) {
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xA0\x87\xE9\xA2\x98 \xE5\x8C\x97\xE4\xBA\xAC";  // 中文标题 北京
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE9\xA1\x8C";                // 日本語の題
  const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xEC\xA0\x9C\xEB\xAA\xA9";                // 한국어 제목
  const std::string traditional = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xA8\x99\xE9\xA1\x8C \xE5\x8C\x97\xE4\xBA\xAC";  // 中文標題 北京
  const std::string russian = "\xD0\x97\xD0\xB0\xD0\xB3\xD0\xBE\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xBA";    // Заголовок
  const std::string thai = "\xE0\xB8\xAB\xE0\xB8\xB1\xE0\xB8\xA7\xE0\xB8\x82\xE0\xB9\x89\xE0\xB8\xAD";       // หัวข้อ
  const std::string hiddenTag = "\xE3\x81\x9C\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // ぜ日本語, "$<F|K\8l"
  const struct {
    const char* label;
    const char* glibcSet;
    std::string title;
  } pages[] = {
      {"gbk", "GBK", chinese},          {"x-gbk", "GBK", chinese},
      {"cp936", "GBK", chinese},        {"gb18030", "GB18030", chinese},
      {"\"GBK\"", "GBK", chinese},      {"x-euc-jp", "EUC-JP", japanese},
      {"windows-31j", "CP932", japanese}, {"ms_kanji", "CP932", japanese},
      {"csshiftjis", "CP932", japanese}, {"big5-hkscs", "BIG5", traditional},
      {"koi8", "KOI8-R", russian},      {"windows-949", "UHC", korean},
      {"korean", "UHC", korean},        {"tis-620", "TIS-620", thai},
      {"iso-2022-jp", "ISO-2022-JP", hiddenTag},
  };
  std::string root = "<html><body>root words";
  for (size_t i = 0; i < std::size(pages); ++i) {
    const std::string path = "/p" + std::to_string(i);
    root += " <a href=\"" + path + "\">" + std::to_string(i) + "</a>";
    // Each page's own words, so that none is a duplicate of another.
    const std::string html = "<html><head><title>" + pages[i].title + "</title></head><body>" + pages[i].title +
                             " after " + std::to_string(i) + "</body></html>";
    server.Set(path, {200, {"Content-Type: text/html; charset=" + std::string(pages[i].label)},
                      EncodedIn(pages[i].glibcSet, html)});
  }
  server.Set("/", Html(root + "</body></html>"));
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);

  auto added = collection.Pages();
  for (size_t i = 0; i < std::size(pages); ++i) {
    SCOPED_TRACE(pages[i].label);
    const Testing::AddedPage& page = added[server.Url("/p" + std::to_string(i))];
    EXPECT_EQ(page.Values("__title"), std::vector<std::string>{pages[i].title});
    EXPECT_EQ(page.text, pages[i].title + " after " + std::to_string(i));
  }
}

// A page whose bytes give no text in the set its header names (UTF-16
// served as windows-1252) is not indexed, and the collection log says so
// at level 2 with its URL and the set.
TEST_F(WebPageCharsetTest, APageWhoseBytesGiveNoTextIsToldWithItsUrlAndSet) {
  const std::string page = "<html><head><title>Wide</title></head><body>wide words</body></html>";
  std::string utf16 = "";
  for (const char c : page) utf16 += std::string{c, '\0'};
  server.Set("/", Html("<html><body>root words <a href=\"/u16\">u</a></body></html>"));
  server.Set("/u16", {200, {"Content-Type: text/html; charset=windows-1252"}, utf16});
  Ref<WebCrawlerImpl> crawler = NewCrawler();
  CrawlToEnd(*crawler);
  EXPECT_EQ(collection.Pages().count(server.Url("/u16")), 0u);
  EXPECT_TRUE(collection.log.Has(2, "No text in <" + server.Url("/u16") + ">: its " + std::to_string(utf16.size()) +
                                        " bytes read as WINDOWS-1252 give none (no body element was found)"));
}

}  // namespace
}  // namespace Toveld
