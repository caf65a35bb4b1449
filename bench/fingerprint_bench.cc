// Fingerprinting throughput: the word-at-a-time loop against the byte-wise
// definition, over 64 MiB.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "runtime/Fingerprint.h"

namespace {

const std::vector<uint8_t>& Data() {
  // Filled on the first call and then shared, so both benchmarks read the same bytes; the fixed
  // seed keeps them equal from run to run.
  static const std::vector<uint8_t> data = [] {
    std::vector<uint8_t> d(64u << 20);
    std::mt19937_64 random(1);
    for (auto& b : d) b = static_cast<uint8_t>(random());
    return d;
  }();
  return data;
}

void BM_Fingerprint64OfBytes(benchmark::State& state) {
  // Fetched ahead of the loop, which keeps the filling of the buffer out of the measured time.
  const auto& data = Data();
  for (auto _ : state) benchmark::DoNotOptimize(Toveld::Fingerprint64OfBytes(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_Fingerprint64Bytewise(benchmark::State& state) {
  const auto& data = Data();
  for (auto _ : state) {
    // Keeps the otherwise unused result alive, so that the compiler cannot drop the computation.
    benchmark::DoNotOptimize(
        Toveld::Fingerprint64Bytewise(data.data(), data.size(), Toveld::kFingerprintInitial));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_Fingerprint64OfBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fingerprint64Bytewise)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
