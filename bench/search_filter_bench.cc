// The cost of asking a Java search filter about documents: AllowDocument
// calls/s through pooled Java filter instances (the test jar's ModuloFilter,
// a one-line allowDocument), 4 threads, each borrowing its own instance.
//
//   search_filter_bench [CALLS]       (default 1000000, split over the threads)
//
// attach-per-call  threads the VM does not know, as a search's partition
//                  threads are: every call attaches and detaches the thread.
// attached         the same threads attached for the whole run, so a call
//                  finds the thread's environment.
// The difference per call is the cost of attaching and detaching.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "collections/filters/SearchFilters.h"
#include "runtime/java/JavaThreadScope.h"
#include "tests/java/support/TestJavaVM.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

constexpr int kThreads = 4;
constexpr int32_t kFilterId = 1;

// Seconds for `calls` AllowDocument calls split over the threads; each
// thread stays attached throughout when `attached`.
double Run(JavaVM* vm, int64_t calls, bool attached) {
  std::vector<std::shared_ptr<ISearchFilter>> filters;
  for (int t = 0; t < kThreads; ++t) {
    filters.push_back(SearchFilters::Instance().GetFilter(kFilterId));
    filters.back()->SetQueryContext(2);
  }
  std::vector<int64_t> allowed(kThreads, 0);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::optional<JavaThreadScope> scope;
      if (attached) scope.emplace(vm);
      for (int64_t document = t; document < calls; document += kThreads) {
        if (filters[t]->AllowDocument(static_cast<int32_t>(document))) ++allowed[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  int64_t total = 0;
  for (int64_t n : allowed) total += n;
  if (total != (calls + 1) / 2) std::fprintf(stderr, "wrong answers: %lld allowed\n", static_cast<long long>(total));
  return elapsed.count();
}

void Report(const char* name, int64_t calls, double seconds) {
  std::printf("%-17s %9.0f calls/s  %8.2f us per call per thread\n", name, calls / seconds,
              seconds * kThreads * 1e6 / calls);
}

}  // namespace
}  // namespace Toveld

int main(int argc, char** argv) {
  using namespace Toveld;
  const int64_t calls = argc > 1 ? std::atoll(argv[1]) : 1000000;
  JavaVM* vm = StartTestJavaVM();
  ScopedServerTree server;
  std::filesystem::create_directories(server.BinDir() + "filters");
  std::filesystem::copy_file(TestFiltersJarPath(), server.BinDir() + "filters/test.jar");
  WriteWholeFile(server.BinDir() + "filters.xml",
                 R"(<Filters><Filter FilterID="1" Name="Modulo">)"
                 R"(<Location Jar="test.jar" Class="com.toveld.test.ModuloFilter"/></Filter></Filters>)");
  SearchFilters::Instance().Reload();

  Run(vm, calls / 10, true);  // warm-up: loads and compiles the Java side
  const double perCall = Run(vm, calls, false);
  const double attached = Run(vm, calls, true);
  Report("attach-per-call", calls, perCall);
  Report("attached", calls, attached);
  std::printf("attach+detach     %8.2f us per call (%.0f%% of an attach-per-call call)\n",
              (perCall - attached) * kThreads * 1e6 / calls, 100.0 * (perCall - attached) / perCall);
  SearchFilters::Instance().ResetForTesting();
  return 0;
}
