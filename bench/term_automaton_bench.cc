// The word automaton over a vocabulary of 10^6 distinct words (made of 2 to
// 4 syllables, so that words share prefixes and suffixes as real ones do).
//
//   term_automaton_bench --benchmark_filter=<name>
//
// BM_BuildAutomaton     builds the automaton from the sorted words; reports
//                       words/s, the automaton's nodes and bytes, and how
//                       much building raised the process's peak resident
//                       size (builder and register included).
// BM_EditDistance2      edit-distance enumeration at distance 2 (costs 1) of
//                       query words that are vocabulary words with one unit
//                       changed; reports query terms/s and words found.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/SegmentEDWordStreamReader.h"
#include "index/TermAutomatonBuilder.h"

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

long PeakResidentKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_BuildAutomaton(benchmark::State& state) {
  Vocabulary();
  const long before = PeakResidentKB();
  Ref<TermAutomaton> automaton;
  for (auto _ : state) {
    automaton = nullptr;
    automaton = Build();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWords));
  state.counters["nodes"] = static_cast<double>(automaton->NodeCount());
  state.counters["automaton_MB"] = static_cast<double>(automaton->MemoryUsage()) / (1 << 20);
  // What building added to the peak, over the word list already in memory.
  state.counters["build_peak_MB"] = static_cast<double>(PeakResidentKB() - before) / 1024;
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

BENCHMARK_MAIN();
