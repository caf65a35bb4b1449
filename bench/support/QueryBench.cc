/*
 * Supplies the search benchmarks with a search host, a repeatable set of queries and a percentile.
 * DrawQueries walks the index's word stream to collect candidate words, picks from them with a
 * seeded generator and writes one line per query, which ReadQueries turns back into the same
 * values. The host holds references to the settings, manager, attributes and pool it is given, so
 * these must outlive it.
 */
#include "bench/support/QueryBench.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "index/IndexReader.h"
#include "index/ReservedTerms.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {

namespace {

constexpr int kQueriesPerLength = 200;
constexpr int kQueryLengths[] = {1, 3, 7};
constexpr uint64_t kQuerySeed = 20240611;

// SplitMix64, so that the drawn queries are the same on every machine.
uint64_t NextRandom(uint64_t& state) {
  // The state moves on by a fixed step, and the lines below scramble only a copy of it, so the
  // sequence depends on nothing but the seed.
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

BenchSearchHost::BenchSearchHost(IndexSettings& settings, IndexManager& manager, TestAttributeManager& attributes,
                                 SharedThreadPool& pool, const std::string& folder, bool related, int32_t maxSearches)
    : settings_(settings),
      manager_(manager),
      attributes_(attributes),
      pool_(pool),
      directory_(MakeFSDirectory(UTF8ToWide(folder.data(), folder.size()), false)),
      related_(related),
      maxSearches_(maxSearches) {}

Ref<AttributeDefinition> BenchSearchHost::GetAttribute(WStringView name) {
  Ref<AttributeDefinition> definition;
  if (!attributes_.FindAttribute(name, definition)) throw ServerRuntimeError(kErrorNoSuchAttribute, WString(name));
  return definition;
}

std::vector<BenchQuery> DrawQueries(IIndex& index, const std::string& path) {
  const int32_t documents = index.GetNumberOfDocuments();
  // With 10,000 documents the bounds are 5 and 500: a word found in 3 documents or in 800 is
  // passed over.
  const double low = documents * 0.0005;
  const double high = documents * 0.05;
  // Language 0 is also what AddCorpusFile gives its documents.
  LanguageProcessing* english = LanguageProcessorTable::Get(0);
  std::vector<std::string> pool;
  Ref<WordStreamReader> words = index.GetIndexReader()->GetWordStream(WString(kWordsBoundaryTerm));
  for (; !words->end; words->Next()) {
    const WString& word = words->GetWord();
    const int docFreq = words->GetDocFreq();
    if (docFreq < low || docFreq > high || word.size() < 2) continue;
    if (!std::all_of(word.begin(), word.end(), [](WChar c) { return c >= u'a' && c <= u'z'; })) continue;
    if (english->IsStopWord(word.c_str(), static_cast<int32_t>(word.size()))) continue;
    pool.push_back(ToUtf8String(word));
  }
  // The longest query needs 7 different words; with a smaller pool the loop that draws them would
  // never end.
  if (pool.size() < 7) throw std::runtime_error("the index has too few words to draw queries from");
  uint64_t state = kQuerySeed;
  std::vector<BenchQuery> queries;
  for (const int length : kQueryLengths) {
    for (int q = 0; q < kQueriesPerLength; ++q) {
      std::vector<size_t> chosen;
      while (static_cast<int>(chosen.size()) < length) {
        const size_t pick = NextRandom(state) % pool.size();
        // A word already chosen is drawn again, so no query holds the same pool entry twice.
        if (std::find(chosen.begin(), chosen.end(), pick) == chosen.end()) chosen.push_back(pick);
      }
      BenchQuery query{length, {}};
      for (const size_t pick : chosen) query.text += (query.text.empty() ? "" : " ") + pool[pick];
      queries.push_back(std::move(query));
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const BenchQuery& query : queries) out << query.words << '\t' << query.text << '\n';
  // A failed open leaves the stream in an error state that the writes do not clear, so it is
  // reported here too.
  if (!out) throw std::runtime_error("cannot write " + path);
  return queries;
}

std::vector<BenchQuery> ReadQueries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<BenchQuery> queries;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    // Lines without a tab, such as empty ones, are skipped and do not count as errors.
    if (tab == std::string::npos) continue;
    queries.push_back({std::atoi(line.substr(0, tab).c_str()), line.substr(tab + 1)});
  }
  return queries;
}

double Percentile(const std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0.0;
  // The values must be in ascending order. For 200 of them, a share of 0.5 reads index 100, while
  // 1.0 would give 200 and is held to 199, the last.
  const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(share * static_cast<double>(sorted.size())));
  return sorted[at];
}

}  // namespace Toveld
