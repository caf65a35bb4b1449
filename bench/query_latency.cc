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
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CorpusIndex.h"
#include "bench/support/QueryBench.h"
#include "index/IndexSettings.h"
#include "index/partition/IndexManager.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"

namespace {

using namespace Toveld;

struct Options {
  std::string corpus;
  std::string out;
  int partitions = 1;
  std::string queries;
  int runs = 3;
  bool related = true;
  bool reuse = false;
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

  const std::vector<BenchQuery> queries =
      options.queries.empty() ? DrawQueries(*index, options.out + "/queries.txt") : ReadQueries(options.queries);
  index = nullptr;

  BenchSearchHost host(corpus.settings, manager, corpus.attributes, corpus.pool, options.out, options.related, 1);
  CollectionSearch search(host);
  std::map<int, std::vector<double>> milliseconds;
  std::map<int, int> counts;
  for (const BenchQuery& query : queries) {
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
  return RunReportingErrors("query_latency", [&] { return Run(options); });
}
