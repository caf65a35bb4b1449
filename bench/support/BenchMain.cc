/*
 * Gives a benchmark's main its outer shell: exceptions become a message and an exit status, and
 * the command line and CPU use are read by plain functions that keep no state.
 */
#include "bench/support/BenchMain.h"

#include <sys/resource.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "index/partition/IndexManager.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

int RunReportingErrors(const char* program, const std::function<int()>& run) {
  try {
    return run();
  } catch (const ServerRuntimeError& e) {
    std::cerr << Format("%s: %ls (%d)\n", program, e.message, e.code);
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << "\n";
  }
  return 1;
}

// The total runs from the start of the process, so the cost of a step is the difference between
// two readings.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<int> PartitionsOfCommandLine(int argc, char** argv) {
  if (argc == 3) return 1;
  if (argc != 5 || std::string(argv[3]) != "--partitions") return std::nullopt;
  // Text without a leading number gives 0 here, which the range test below turns into nothing.
  const int partitions = std::atoi(argv[4]);
  if (partitions < 1 || partitions > IndexManager::kMaxPartitions) return std::nullopt;
  return partitions;
}

}  // namespace Toveld
