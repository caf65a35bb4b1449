// query_throughput: searches answered per second under concurrent clients,
// and the CPU each costs. Indexes a corpus as query_latency does, then C
// client threads search the queries in turn for S seconds.
//
//   query_throughput CORPUS_DIR OUT_DIR [--partitions N] [--clients C]
//                    [--seconds S] [--queries FILE] [--no-related] [--reuse]
//
// The index, the queries (FILE, or drawn and written to OUT_DIR/queries.txt)
// and each search (hits 1 to 10, one highlighted passage, related words fed
// back unless `--no-related`) are query_latency's. The collection admits C
// searches at once (default 8), and its searches share a pool of 8 workers,
// the most the server's shared pool has. Every query runs once before the
// clients start, as query_latency warms up, so that the figures leave out
// what the first searches make once (the word automata that spelling
// suggestions walk). Client c starts at query c * 7919 (modulo their
// number), as the peer program does, and runs one query after another until
// S seconds (default 10) have passed. Output:
//   index docs D seconds T
//   clients C partitions N seconds S queries Q qps X cpu_s_per_1000 Y p50_ms A p99_ms B
// where S is the measured wall time, Y the process's CPU time (every
// thread's, user and system) per 1,000 searches, and the percentiles are
// over every search.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/CorpusIndex.h"
#include "bench/support/QueryBench.h"
#include "index/partition/IndexManager.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "search/CollectionSearch.h"

namespace {

using namespace Toveld;

// The most workers the server's shared pool runs.
constexpr uint32_t kServerPoolThreads = 8;

struct Options {
  std::string corpus;
  std::string out;
  int partitions = 1;
  int clients = 8;
  double seconds = 10;
  std::string queries;
  bool related = true;
  bool reuse = false;
};

int Usage() {
  std::cerr << "usage: query_throughput CORPUS_DIR OUT_DIR [--partitions N] [--clients C] [--seconds S] "
               "[--queries FILE] [--no-related] [--reuse]\n";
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
    } else if (flag == "--clients" && hasValue) {
      options.clients = std::atoi(argv[++i]);
      if (options.clients < 1 || options.clients > 256) return false;
    } else if (flag == "--seconds" && hasValue) {
      options.seconds = std::atof(argv[++i]);
      if (!(options.seconds > 0)) return false;
    } else if (flag == "--queries" && hasValue) {
      options.queries = argv[++i];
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
  CorpusIndex corpus(options.out, options.partitions, !options.reuse, kServerPoolThreads);
  IndexManager manager(&corpus.settings, corpus.pool);

  const auto indexStart = std::chrono::steady_clock::now();
  manager.OpenPartitions(corpus.partitionPaths);
  if (!options.reuse) {
    AddCorpus(manager, options.corpus);
    manager.Flush(false);
    manager.Optimize(false);
  }
  Ref<IIndex> index = manager.GetIndexReader();
  if (!index) throw std::runtime_error("the index is empty");
  const int32_t documents = index->GetNumberOfDocuments();
  const double indexSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - indexStart).count();
  std::cout << Format("index docs %d seconds %.3f\n", documents, indexSeconds) << std::flush;

  const std::vector<BenchQuery> queries =
      options.queries.empty() ? DrawQueries(*index, options.out + "/queries.txt") : ReadQueries(options.queries);
  if (queries.empty()) throw std::runtime_error("no queries");
  index = nullptr;

  std::vector<QueryRequest> requests(queries.size());
  for (size_t q = 0; q < queries.size(); ++q) {
    requests[q].query = UTF8ToWide(queries[q].text.data(), queries[q].text.size());
    requests[q].numPassages = 1;
    requests[q].HighlightWords = true;
  }

  BenchSearchHost host(corpus.settings, manager, corpus.attributes, corpus.pool, options.out, options.related,
                       options.clients);
  CollectionSearch search(host);
  for (const QueryRequest& request : requests) {
    SearchResultSet results;
    search.Search(request, 1, 10, results);
  }
  std::vector<std::vector<double>> milliseconds(options.clients);
  std::atomic<bool> stop{false};
  const auto client = [&](int c) {
    for (size_t q = static_cast<size_t>(c) * 7919; !stop.load(std::memory_order_relaxed); ++q) {
      SearchResultSet results;
      const auto start = std::chrono::steady_clock::now();
      search.Search(requests[q % requests.size()], 1, 10, results);
      milliseconds[c].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  };

  const double cpuStart = ProcessCpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < options.clients; ++c) clients.emplace_back(client, c);
  std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
  stop = true;
  for (std::thread& thread : clients) thread.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpu = ProcessCpuSeconds() - cpuStart;

  std::vector<double> all;
  for (const std::vector<double>& times : milliseconds) all.insert(all.end(), times.begin(), times.end());
  if (all.empty()) throw std::runtime_error("no search ended");
  std::sort(all.begin(), all.end());
  const double count = static_cast<double>(all.size());
  std::cout << Format("clients %d partitions %d seconds %.1f queries %d qps %.1f cpu_s_per_1000 %.3f p50_ms %.3f "
                      "p99_ms %.3f\n",
                      options.clients, options.partitions, wall, static_cast<int32_t>(all.size()), count / wall,
                      cpu * 1000 / count, Percentile(all, 0.5), Percentile(all, 0.99));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  return RunReportingErrors("query_throughput", [&] { return Run(options); });
}
