// HTML parser throughput: 10 MB of generated HTML (tags with attributes,
// links, entities, comments, scripts and text) through
// IDocumentParser::Parse of Fennick's HTML parser, one thread. The pages
// are generated deterministically, so figures compare across commits.
//
//   html_parser_bench [--benchmark_filter=Utf8|Windows1252]
//
// BM_Utf8         character set 13, text with two- and three-byte UTF-8
// BM_Windows1252  character set 1, the same text in single bytes
// bytes_per_second counts the input; the document is made and released in
// each parse.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "parsers/HostCallbackTable.h"
#include "parsers/fennick/HTMLParser.h"
#include "parsers/fennick/HostFunctions.h"
#include "runtime/Format.h"

namespace Toveld {
namespace {

// A lower bound: MakeHtml checks it only between sections, so a page ends slightly above
// 10,485,760 bytes.
constexpr size_t kInputBytes = 10 * 1024 * 1024;

// Both variants draw from the same seed in the same order, so their sections differ only in the
// accented words. Those are shorter in single bytes, so that page may need more sections to reach
// the size.
std::string MakeHtml(bool utf8) {
  const char* const kWords[] = {"the", "search", "index", "of", "documents", "and", "queries", "server",
                                "collection", "parser", "a", "text", "with", "many", "words", "in", "it"};
  const char* const kAccented[] = {"caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x82\xAC" "5", "\xE6\x97\xA5\xE6\x9C\xAC"};
  // The literals are split because a hex escape takes in every hex digit after it: "\x80" "5"
  // written as one would read as \x805, and the "e" after \xDF would be swallowed likewise.
  const char* const kLatin1[] = {"caf\xE9", "na\xEFve", "\x80" "5", "Stra\xDF" "e"};
  const char* const kEntities[] = {"&amp;", "&nbsp;", "&eacute;", "&#8212;", "&lt;", "&copy;"};
  std::mt19937 random(11);
  std::string html = "<html><head><title>Generated page</title>"
                     "<meta http-equiv=\"Content-Type\" content=\"text/html\">"
                     "<meta name=description content=\"a generated page\"></head><body>\n";
  int item = 0;
  while (html.size() < kInputBytes) {
    html += Format("<div class=\"section s%d\" id=x%d><h2>Heading %d</h2>\n<p>", item % 7, item, item);
    for (int sentence = 0; sentence < 6; ++sentence) {
      for (int w = 0; w < 12; ++w) {
        // Of 40 equally likely values, 0 to 2 give an accented word, 3 and 4 an entity, 5 a link
        // and 6 bold text; the other 33 give a plain word.
        const unsigned pick = random() % 40;
        if (pick < 3) {
          html += (utf8 ? kAccented : kLatin1)[random() % 4];
        } else if (pick < 5) {
          html += kEntities[random() % 6];
        } else if (pick == 5) {
          html += Format("<a href=\"/docs/page%u.html?a=1&amp;b=%u\">link</a>", random() % 1000, random() % 9);
        } else if (pick == 6) {
          html += "<b>bold</b>";
        } else {
          html += kWords[random() % (sizeof kWords / sizeof kWords[0])];
        }
        html += ' ';
      }
      html += ".\n";
    }
    html += "</p>\n";
    // The three extras follow their own cycles, so sections vary in their mix: section 0 gets all
    // of them, section 36 the script and the list but no comment.
    if (item % 5 == 0) html += "<!-- a comment between sections -->\n";
    if (item % 9 == 0) html += "<script type=\"text/javascript\">var x = 1 < 2 && y;</script>\n";
    if (item % 4 == 0) html += "<ul><li>one<li>two</ul><img src=\"/img/p.png\" alt=\"picture\"><br>\n";
    html += "</div>\n";
    ++item;
  }
  html += "</body></html>\n";
  return html;
}

void RunParses(benchmark::State& state, const std::string& html, int charset) {
  StoreHostFunctions(MakeHostCallbacks());
  for (auto _ : state) {
    // A new parser for each pass, so its making and release are part of the measured time.
    std::unique_ptr<IDocumentParser, InterfaceReleaser> parser(new HTMLParser());
    // Parse receives the addresses of both flags, so they are set again for each pass to give
    // every parse the same start.
    bool index = true;
    bool follow = true;
    IDocument* document =
        parser->Parse(html.data(), static_cast<int>(html.size()), charset, &index, &follow, nullptr, nullptr);
    // Returning here also skips the byte count, so a failed run reports no throughput.
    if (document == nullptr) {
      state.SkipWithError("no document");
      return;
    }
    benchmark::DoNotOptimize(document->GetTextLength());
    // Gives back this pass's document; otherwise documents of a 10 MB page would pile up over the
    // iterations.
    document->Release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(html.size()));
}

void BM_Utf8(benchmark::State& state) {
  // Generated on the first call only, before the timed loop, and reused if the library calls the
  // function again with another iteration count.
  static const std::string html = MakeHtml(true);
  RunParses(state, html, 13);
}

void BM_Windows1252(benchmark::State& state) {
  static const std::string html = MakeHtml(false);
  RunParses(state, html, 1);
}

BENCHMARK(BM_Utf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Windows1252)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
