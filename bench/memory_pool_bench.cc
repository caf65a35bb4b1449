// Memory pool benchmark: threads allocating and freeing 1 KB blocks through
// one shared `MemoryPool<char[1024], 1024>`.
//
//   memory_pool_bench
//
// Workload AllocateFree/threads:8: each thread repeatedly takes 16 slots and
// gives them back; items are allocate-and-free pairs.
#include <benchmark/benchmark.h>

#include "runtime/MemoryPool.h"

namespace Toveld {
namespace {

MemoryPool<char[1024], 1024>& SharedPool() {
  static auto* pool = new MemoryPool<char[1024], 1024>;
  return *pool;
}

void AllocateFree(benchmark::State& state) {
  constexpr int kBatch = 16;
  void* slots[kBatch];
  for (auto _ : state) {
    for (void*& slot : slots) slot = SharedPool().Allocate();
    benchmark::DoNotOptimize(slots);
    for (void* slot : slots) SharedPool().Free(slot);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(AllocateFree)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
