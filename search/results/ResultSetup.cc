#include "search/results/ResultSetup.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "index/DocAttribute.h"
#include "runtime/Log.h"

namespace Toveld {

WString MapUrl(WString url, const std::vector<UrlMapping>& mappings) {
  for (const UrlMapping& m : mappings) {
    if (url.size() >= m.prefix.size() && EqualsNoCase(WStringView(url).substr(0, m.prefix.size()), m.prefix)) {
      url = m.replacement + url.substr(m.prefix.size());
    }
  }
  return url;
}

void MakeResultMarks(SearchParameters& p) {
  p.context->marks = std::make_shared<const ResultMarks>(p.results->queryWords, p.results->relatedWords);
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
        if (highlight) text = context.marks->Mark(std::move(text));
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
