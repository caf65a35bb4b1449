// query_latency: the main search figure. Indexes a corpus as index_corpus
// does, then times plain-language searches over it.
//
//   query_latency CORPUS_DIR OUT_DIR [--partitions N] [--queries FILE]
//                 [--runs R] [--no-related] [--reuse]
//
// Every ".txt" file under CORPUS_DIR (sorted path order) becomes one
// document: "__url" its path, "__title" its first line, the whole file as
// text, language 0; the index goes to OUT_DIR/partition0 ..
// OUT_DIR/partition<N-1> (N default 1; each emptied first), is flushed and
// optimized. `--reuse` opens the index already in OUT_DIR instead.
//
// Queries come from FILE, one per line as "W<TAB>words" (W the number of
// words). Without it the program draws 200 queries each of 1, 3 and 7
// words, with a fixed seed, from the index's words (letters only, no stop
// words) that 0.05% to 5% of the documents hold, and writes them to
// OUT_DIR/queries.txt in that form, so a peer engine runs the same queries
// on the same corpus.
//
// Each query runs once to warm up, then R times (default 3): a
// plain-language search for hits 1 to 10 with one passage and
// highlighting, with a new collection's settings otherwise (related words
// fed back; `--no-related` turns related words off). Output:
//   index docs D seconds S
//   words W partitions N queries Q p50_ms A p95_ms B mean_ms C   (per W)
// With --reuse, S is the time to open the index. The percentiles are over
// every timed run.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/CorpusIndex.h"
#include "index/IndexReader.h"
#include "index/IndexSettings.h"
#include "index/ReservedTerms.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "index/partition/IndexManager.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"
#include "search/SearchHost.h"
#include "tests/support/TestAttributeManager.h"

namespace {

using namespace Toveld;

constexpr int kQueriesPerLength = 200;
constexpr int kQueryLengths[] = {1, 3, 7};
constexpr uint64_t kQuerySeed = 20240611;

struct Options {
  std::string corpus;
  std::string out;
  int partitions = 1;
  std::string queries;
  int runs = 3;
  bool related = true;
  bool reuse = false;
};

struct Query {
  int words;
  std::string text;
};

// Drops every line: the figures are the search's, not the log's.
class SilentLog final : public LogSink {
 public:
  void LogV(int, std::string_view, FormatArgs) override {}
};

// A new collection's settings over the benchmark's index.
class BenchHost final : public SearchHost {
 public:
  BenchHost(IndexSettings& settings, IndexManager& manager, TestAttributeManager& attributes,
            SharedThreadPool& pool, const std::string& folder, bool related)
      : settings_(settings),
        manager_(manager),
        attributes_(attributes),
        pool_(pool),
        directory_(MakeFSDirectory(UTF8ToWide(folder.data(), folder.size()), false)),
        related_(related) {}

  WString GetName() override { return u"bench"; }
  LogSink& GetLogSink() override { return log_; }
  void Acquire() override {}
  void Release() override {}
  int32_t GetMaxSearchThreads() override { return 1; }
  bool GetWantRelatedWords() override { return related_ && settings_.WantRelatedWords; }
  bool GetAutoRelatedFeedback() override { return true; }
  bool GetAllowEstimatedResultCount() override { return true; }
  bool GetUsesSentences() override { return settings_.UsesSentences; }
  bool GetIndexNoiseWords() override { return settings_.IndexNoiseWords; }
  int32_t GetMinPassageLength() override { return 50; }
  int32_t GetMaxPassageLength() override { return 300; }
  int32_t GetExtraDataSize() override { return settings_.ExtraDataSize; }
  IndexManager& GetIndexManager() override { return manager_; }
  AttributeAndFieldManager& GetAttributeManager() override { return attributes_; }
  Ref<AttributeDefinition> GetAttribute(WStringView name) override {
    Ref<AttributeDefinition> definition;
    if (!attributes_.FindAttribute(name, definition)) throw ServerRuntimeError(kErrorNoSuchAttribute, WString(name));
    return definition;
  }
  void CopyUrlMappings(std::vector<UrlMapping>&) override {}
  Ref<Directory> GetDirectory() override { return directory_; }
  SharedThreadPool& GetThreadPool() override { return pool_; }

 private:
  IndexSettings& settings_;
  IndexManager& manager_;
  TestAttributeManager& attributes_;
  SharedThreadPool& pool_;
  Ref<Directory> directory_;
  SilentLog log_;
  bool related_;
};

int Usage() {
  std::cerr << "usage: query_latency CORPUS_DIR OUT_DIR [--partitions N] [--queries FILE] [--runs R] "
               "[--no-related] [--reuse]\n";
  return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 3) return false;
  options.corpus = argv[1];
  options.out = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    const bool hasValue = i + 1 < argc;
    if (flag == "--partitions" && hasValue) {
      options.partitions = std::atoi(argv[++i]);
      if (options.partitions < 1 || options.partitions > IndexManager::kMaxPartitions) return false;
    } else if (flag == "--queries" && hasValue) {
      options.queries = argv[++i];
    } else if (flag == "--runs" && hasValue) {
      options.runs = std::atoi(argv[++i]);
      if (options.runs < 1) return false;
    } else if (flag == "--no-related") {
      options.related = false;
    } else if (flag == "--reuse") {
      options.reuse = true;
    } else {
      return false;
    }
  }
  return true;
}

// Adds the corpus as index_corpus does.
void AddCorpus(IndexManager& manager, const std::string& corpus) {
  for (const std::filesystem::path& file : ListCorpusFiles(corpus)) {
    uint64_t bytes = 0;
    AddCorpusFile(manager, file, bytes);
  }
}

// SplitMix64, so that the drawn queries are the same on every machine.
uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::vector<Query> DrawQueries(IIndex& index, const std::string& path) {
  const int32_t documents = index.GetNumberOfDocuments();
  const double low = documents * 0.0005;
  const double high = documents * 0.05;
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
  if (pool.size() < 7) throw std::runtime_error("the index has too few words to draw queries from");
  uint64_t state = kQuerySeed;
  std::vector<Query> queries;
  for (const int length : kQueryLengths) {
    for (int q = 0; q < kQueriesPerLength; ++q) {
      std::vector<size_t> chosen;
      while (static_cast<int>(chosen.size()) < length) {
        const size_t pick = NextRandom(state) % pool.size();
        if (std::find(chosen.begin(), chosen.end(), pick) == chosen.end()) chosen.push_back(pick);
      }
      Query query{length, {}};
      for (const size_t pick : chosen) query.text += (query.text.empty() ? "" : " ") + pool[pick];
      queries.push_back(std::move(query));
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const Query& query : queries) out << query.words << '\t' << query.text << '\n';
  if (!out) throw std::runtime_error("cannot write " + path);
  return queries;
}

std::vector<Query> ReadQueries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Query> queries;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    queries.push_back({std::atoi(line.substr(0, tab).c_str()), line.substr(tab + 1)});
  }
  return queries;
}

double Percentile(std::vector<double> sorted, double share) {
  if (sorted.empty()) return 0.0;
  const size_t at = std::min(sorted.size() - 1, static_cast<size_t>(share * static_cast<double>(sorted.size())));
  return sorted[at];
}

int Run(const Options& options) {
  CorpusIndex corpus(options.out, options.partitions, !options.reuse);
  IndexManager manager(&corpus.settings, corpus.pool);

  const auto indexStart = std::chrono::steady_clock::now();
  manager.OpenPartitions(corpus.partitionPaths);
  int documents = 0;
  if (!options.reuse) {
    AddCorpus(manager, options.corpus);
    manager.Flush(false);
    manager.Optimize(false);
  }
  Ref<IIndex> index = manager.GetIndexReader();
  if (!index) throw std::runtime_error("the index is empty");
  documents = index->GetNumberOfDocuments();
  const double indexSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - indexStart).count();
  std::cout << Format("index docs %d seconds %.3f\n", documents, indexSeconds) << std::flush;

  const std::vector<Query> queries =
      options.queries.empty() ? DrawQueries(*index, options.out + "/queries.txt") : ReadQueries(options.queries);
  index = nullptr;

  BenchHost host(corpus.settings, manager, corpus.attributes, corpus.pool, options.out, options.related);
  CollectionSearch search(host);
  std::map<int, std::vector<double>> milliseconds;
  std::map<int, int> counts;
  for (const Query& query : queries) {
    QueryRequest request;
    request.query = UTF8ToWide(query.text.data(), query.text.size());
    request.numPassages = 1;
    request.HighlightWords = true;
    for (int run = 0; run <= options.runs; ++run) {
      SearchResultSet results;
      const auto start = std::chrono::steady_clock::now();
      search.Search(request, 1, 10, results);
      const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (run > 0) milliseconds[query.words].push_back(elapsed);
    }
    ++counts[query.words];
  }
  for (auto& [words, times] : milliseconds) {
    std::sort(times.begin(), times.end());
    double sum = 0.0;
    for (const double t : times) sum += t;
    std::cout << Format("words %d partitions %d queries %d p50_ms %.3f p95_ms %.3f mean_ms %.3f\n", words,
                        options.partitions, counts[words], Percentile(times, 0.5), Percentile(times, 0.95),
                        sum / static_cast<double>(times.size()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  try {
    return Run(options);
  } catch (const ServerRuntimeError& e) {
    std::cerr << Format("query_latency: %ls (%d)\n", e.message, e.code);
  } catch (const std::exception& e) {
    std::cerr << "query_latency: " << e.what() << "\n";
  }
  return 1;
}
