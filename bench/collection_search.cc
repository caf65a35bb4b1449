// collection_search: what a collection's own search costs under concurrent
// clients, without any front: the figure to hold the server's CPU per
// search over RMI against, on the same collection and the same queries.
//
//   collection_search COLLECTION_FOLDER QUERIES_FILE [--clients C] [--seconds S]
//
// A copy of COLLECTION_FOLDER (a collection's folder as the server keeps
// it, its settings and attributes included) is added to a collection
// manager in a temporary server tree; its limit of concurrent searches is
// set to C (default 8). QUERIES_FILE holds one query a line as
// "W<TAB>words" (query_latency's form, which the Java client example's
// bench-search writes too). C threads search the queries in turn, each
// from its own first one, as the Java example's Query does: plain
// language, hits 1 to 10, one passage, highlighting. After one second of
// warming up they are timed for S seconds (default 5). Output:
//   clients C seconds S searches Q per_s X cpu_ms_per_search Y p50_ms A p99_ms B
// Y is the process's processor time (every thread) over the timed seconds
// divided by the searches.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchMain.h"
#include "bench/support/QueryBench.h"
#include "collections/CollectionManagerImpl.h"
#include "runtime/Format.h"
#include "runtime/Utf8.h"
#include "tests/support/ManagerTree.h"

namespace {

using namespace Toveld;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string collection;
  std::string queries;
  int clients = 8;
  double seconds = 5;
};

int Usage() {
  std::cerr << "usage: collection_search COLLECTION_FOLDER QUERIES_FILE [--clients C] [--seconds S]\n";
  return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  if (argc < 3) return false;
  options.collection = argv[1];
  options.queries = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return false;
    if (flag == "--clients") {
      options.clients = std::atoi(argv[++i]);
      if (options.clients < 1) return false;
    } else if (flag == "--seconds") {
      options.seconds = std::atof(argv[++i]);
      if (!(options.seconds > 0)) return false;
    } else {
      return false;
    }
  }
  return true;
}

int Run(const Options& options) {
  std::vector<WString> queries;
  for (const BenchQuery& query : ReadQueries(options.queries)) queries.push_back(UTF8ToWide(query.text));
  if (queries.empty()) throw std::runtime_error(options.queries + " holds no query");
  Testing::ManagerTree tree;
  const std::string copy = tree.tree().Child("searched");
  std::filesystem::copy(options.collection, copy, std::filesystem::copy_options::recursive);
  std::optional<CollectionManagerImpl> manager(std::in_place);
  Ref<Collection> collection = manager->AddCollection(u"searched", UTF8ToWide(copy.data(), copy.size()));
  collection->SetMaxSearchThreads(options.clients);

  std::atomic<bool> timing{false};
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> milliseconds(static_cast<size_t>(options.clients));
  std::vector<std::thread> clients;
  for (int t = 0; t < options.clients; ++t) {
    clients.emplace_back([&, t] {
      size_t next = static_cast<size_t>(t) * queries.size() / static_cast<size_t>(options.clients);
      while (!stop.load()) {
        QueryRequest request;
        request.query = queries[next];
        request.numPassages = 1;
        next = (next + 1) % queries.size();
        const bool timed = timing.load();
        SearchResultSet results;
        const Clock::time_point start = Clock::now();
        collection->Search(request, 1, 10, results);
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (timed && !stop.load()) milliseconds[static_cast<size_t>(t)].push_back(elapsed);
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double cpuStart = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  timing = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
  stop = true;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = ProcessCpuSeconds() - cpuStart;
  for (std::thread& client : clients) client.join();

  std::vector<double> all;
  for (const std::vector<double>& times : milliseconds) all.insert(all.end(), times.begin(), times.end());
  std::sort(all.begin(), all.end());
  const double searches = static_cast<double>(all.size());
  std::cout << Format(
      "clients %d seconds %.1f searches %I64d per_s %.0f cpu_ms_per_search %.4f p50_ms %.3f p99_ms %.3f\n",
      options.clients, seconds, static_cast<int64_t>(all.size()), searches / seconds,
      searches > 0 ? cpu * 1000 / searches : 0.0, Percentile(all, 0.5), Percentile(all, 0.99));
  collection = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  return RunReportingErrors("collection_search", [&] { return Run(options); });
}
