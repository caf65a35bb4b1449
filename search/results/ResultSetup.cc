#include "search/results/ResultSetup.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "index/DocAttribute.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

bool IsAsciiLetter(WChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Whether `text` begins with a URL's scheme and "://".
bool IsUrl(WStringView text) {
  const size_t end = text.find(u"://");
  if (end == WStringView::npos || end == 0 || !IsAsciiLetter(text[0])) return false;
  return std::all_of(text.begin() + 1, text.begin() + static_cast<ptrdiff_t>(end), [](WChar c) {
    return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
  });
}

// `path`, the part of a file's path below a folder mapped to a URL, as the
// segments of a URL's path: its bytes (UTF-8, a byte of a name that is not
// UTF-8 as itself) percent-encoded but for the characters a segment may
// hold as they are and the '/' between segments.
WString PathAsUrlSegments(WStringView path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/";
  std::string bytes;
  AppendSystemName(path, bytes);
  WString out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (IsAsciiLetter(b) || (b >= '0' && b <= '9') || kKept.find(c) != std::string_view::npos) {
      out.push_back(b);
    } else {
      out += {u'%', static_cast<WChar>(kHex[b >> 4]), static_cast<WChar>(kHex[b & 0xF])};
    }
  }
  return out;
}

}  // namespace

WString MapUrl(WString url, const std::vector<UrlMapping>& mappings) {
  for (const UrlMapping& m : mappings) {
    if (url.size() >= m.prefix.size() && EqualsNoCase(WStringView(url).substr(0, m.prefix.size()), m.prefix)) {
      const WStringView rest = WStringView(url).substr(m.prefix.size());
      // A folder mapped to a URL: the file's path below it becomes the
      // URL's path, which its characters must not leave.
      url = m.replacement + (!IsUrl(m.prefix) && IsUrl(m.replacement) ? PathAsUrlSegments(rest) : WString(rest));
    }
  }
  return url;
}

void MakeResultMarks(SearchParameters& p) {
  // Text of a language whose tokenizer cuts words into pieces is marked
  // within the boundaries of its pieces.
  const LanguageProcessing* processor = LanguageProcessorTable::Get(p.context->request->language);
  const bool pieces = processor != nullptr && processor->CutsWordsIntoPieces();
  p.context->marks = std::make_shared<const ResultMarks>(
      p.results->queryWords, p.results->relatedWords,
      pieces ? Highlighter::Boundaries::kPieces : Highlighter::Boundaries::kWords);
}

bool SetupSearchResults(SearchHost& host, SearchParameters& p) {
  const auto started = std::chrono::steady_clock::now();
  SearchContext& context = *p.context;
  SearchResultSet& results = *p.results;
  results.numberOfResults = p.candidates;
  context.start -= 1;
  const int64_t start = context.start;
  const int64_t end = std::min<int64_t>(p.hitCount, start + int64_t{context.count});

  std::vector<UrlMapping> mappings;
  host.CopyUrlMappings(mappings);

  const bool highlight = context.request->HighlightWords;
  if (highlight && !context.marks) MakeResultMarks(p);
  const bool passages = context.usesSentences && p.storedData->HasSentences();
  const int32_t wanted = std::max(context.request->numPassages, 0);
  const int32_t minimumLength = host.GetMinPassageLength();
  const int32_t maximumLength = host.GetMaxPassageLength();

  const int64_t first = std::max<int64_t>(start, 0);
  const size_t wantedHits = end > first ? static_cast<size_t>(end - first) : 0;
  std::vector<ResultHit> built(wantedHits);
  const auto build = [&](IDocDataReader& storedData, size_t j) {
    const ScoredHit& hit = p.hits[static_cast<size_t>(first) + j];
    ResultHit& result = built[j];
    storedData.GetAttributes(hit.document, result.attributes);
    if (passages) {
      int32_t appended = 0;
      for (int32_t cell = 0; cell < p.passageCells; ++cell) {
        const uint16_t sentence = hit.passageRow[cell];
        if (sentence < 2) continue;
        WString text;
        if (sentence != kUnwrittenPassageCell) {
          storedData.GetPassageText(hit.document, sentence - 2, minimumLength, maximumLength, text);
        }
        text = highlight ? context.marks->Mark(text) : HtmlEscaped(text);
        result.passage.push_back(std::move(text));
        if (++appended == wanted) break;
      }
    }
    result.score = hit.finalScore;
    result.hitCount = hit.occurrences;
    if (Ref<DocAttribute> url = FindDocAttribute(result.attributes, u"__url")) {
      result.attributes.push_back(MakeRef<DocAttribute>(u"__raw_url", url->value, url->type));
      url->value = MapUrl(url->value, mappings);
    }
  };
  ReadHits(p, wantedHits, build);
  for (ResultHit& result : built) results.results.push_back(std::move(result));
  OutputToLog(3, "Setup Search Results Time - %f",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  return true;
}

}  // namespace Toveld
