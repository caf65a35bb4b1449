// The word automaton over a vocabulary of 10^6 distinct words (made of 2 to
// 4 syllables, so that words share prefixes and suffixes as real ones do).
//
//   term_automaton_bench --benchmark_filter=<name>
//
// BM_BuildAutomaton     builds the automaton from the sorted words; reports
//                       words/s, the automaton's nodes and bytes, and the
//                       most heap the build held at once (builder and
//                       register included).
// BM_EditDistance2      edit-distance enumeration at distance 2 (costs 1) of
//                       query words that are vocabulary words with one unit
//                       changed; reports query terms/s and words found.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/terms/SegmentEDWordStreamReader.h"
#include "index/terms/TermAutomatonBuilder.h"

// Heap bytes in use and their peak, counted by the replaced operator new
// below.
std::atomic<size_t> heapInUse{0};
std::atomic<size_t> heapPeak{0};

void* CountedAllocate(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const size_t now = heapInUse += malloc_usable_size(p);
  size_t peak = heapPeak;
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void CountedFree(void* p) {
  if (p == nullptr) return;
  heapInUse -= malloc_usable_size(p);
  std::free(p);
}

namespace Toveld {
namespace {

constexpr size_t kWords = 1000000;

const std::vector<WString>& Vocabulary() {
  static const std::vector<WString> words = [] {
    const char* onsets[] = {"", "b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w",
                            "br", "cr", "dr", "st", "tr", "pl", "sh", "ch", "th"};
    const char* vowels[] = {"a", "e", "i", "o", "u", "ea", "ou", "ai"};
    const char* codas[] = {"", "", "n", "r", "s", "t", "l", "m", "nd", "st", "ng"};
    std::vector<std::string> syllables;
    for (const char* o : onsets)
      for (const char* v : vowels)
        for (const char* c : codas) syllables.push_back(std::string(o) + v + c);
    std::mt19937 rng(42);
    std::uniform_int_distribution<size_t> pick(0, syllables.size() - 1);
    std::uniform_int_distribution<int> count(2, 4);
    std::set<WString> unique;
    while (unique.size() < kWords) {
      std::string w;
      for (int n = count(rng); n > 0; --n) w += syllables[pick(rng)];
      unique.insert(WidenLatin1(w));
    }
    return std::vector<WString>(unique.begin(), unique.end());
  }();
  return words;
}

Ref<TermAutomaton> Build() {
  TermAutomatonBuilder builder(kWords);
  for (const WString& word : Vocabulary()) builder.AddWord(word);
  return builder.Finish();
}

void BM_BuildAutomaton(benchmark::State& state) {
  Vocabulary();
  Ref<TermAutomaton> automaton;
  size_t buildPeak = 0;
  for (auto _ : state) {
    automaton = nullptr;
    const size_t before = heapInUse;
    heapPeak = before;
    automaton = Build();
    buildPeak = heapPeak - before;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWords));
  state.counters["nodes"] = static_cast<double>(automaton->NodeCount());
  state.counters["automaton_MB"] = static_cast<double>(automaton->MemoryUsage()) / (1 << 20);
  // The most heap the build held at once (builder, register and automaton).
  state.counters["build_peak_MB"] = static_cast<double>(buildPeak) / (1 << 20);
}
BENCHMARK(BM_BuildAutomaton)->Unit(benchmark::kMillisecond);

void BM_EditDistance2(benchmark::State& state) {
  static const Ref<const TermAutomaton> automaton = Build();
  const std::vector<WString>& vocabulary = Vocabulary();
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> pickWord(0, vocabulary.size() - 1);
  std::vector<WString> queries;
  for (int i = 0; i < 200; ++i) {
    WString q = vocabulary[pickWord(rng)];
    q[std::uniform_int_distribution<size_t>(0, q.size() - 1)(rng)] = u'x';
    queries.push_back(q);
  }
  const EditDistanceCosts costs{1, 1, 1, 1};
  int64_t terms = 0;
  int64_t found = 0;
  for (auto _ : state) {
    for (const WString& q : queries) {
      SegmentEDWordStreamReader words(automaton, q, 2, costs);
      for (; !words.end; words.Next()) ++found;
      ++terms;
    }
  }
  state.SetItemsProcessed(terms);
  state.counters["terms/s"] = benchmark::Counter(static_cast<double>(terms), benchmark::Counter::kIsRate);
  state.counters["words_per_term"] = static_cast<double>(found) / static_cast<double>(terms);
}
BENCHMARK(BM_EditDistance2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Toveld

void* operator new(size_t size) { return CountedAllocate(size); }
void* operator new[](size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

BENCHMARK_MAIN();
