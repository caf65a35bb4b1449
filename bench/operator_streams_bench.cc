// Query operator streams over in-memory postings: documents reported per
// second (items/s) and postings read per second (postings/s).
//
//   operator_streams_bench --benchmark_filter=<name>
//
// BM_AndLongShort   and of a 10^6-posting list with a 10^4-posting list; the
//                   long list is skipped through (galloping, as skip data).
// BM_Or16           or of 16 lists of 10^5 postings each.
// BM_PhraseDense    three-word phrase over 10^4 documents whose words occur
//                   at every third position (33 phrase occurrences each).
// BM_PhraseDenseMiss the same words, never consecutive: every position is
//                   visited and no document matches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "search/streams/WordFreqAndStream.h"
#include "search/streams/WordFreqORStream.h"
#include "search/streams/WordFreqPhraseStream.h"
#include "tests/support/MemoryPostings.h"

namespace Toveld {
namespace {

using Testing::MemoryPostings;
using Testing::OpenStream;
using Postings = std::shared_ptr<const MemoryPostings>;

Postings RandomList(int count, int space, uint32_t seed) {
  std::mt19937 rng(seed);
  std::set<int> docs;
  std::uniform_int_distribution<int> pick(0, space - 1);
  while (static_cast<int>(docs.size()) < count) docs.insert(pick(rng));
  auto list = std::make_shared<MemoryPostings>();
  for (int d : docs) list->Add(d, {1});
  return list;
}

void BM_AndLongShort(benchmark::State& state) {
  auto longList = std::make_shared<MemoryPostings>();
  for (int d = 0; d < 2000000; d += 2) longList->Add(d, {1});
  Postings shortList = RandomList(10000, 2000000, 7);
  int64_t docs = 0;
  for (auto _ : state) {
    WordFreqAndStream s;
    s.AddStream(OpenStream(longList));
    s.AddStream(OpenStream(shortList));
    for (s.Next(); !s.end; s.Next()) ++docs;
  }
  state.SetItemsProcessed(docs);
  state.counters["matches"] = static_cast<double>(docs) / state.iterations();
  state.counters["postings/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * (longList->Size() + shortList->Size()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AndLongShort)->Unit(benchmark::kMicrosecond);

void BM_Or16(benchmark::State& state) {
  std::vector<Postings> lists;
  for (uint32_t i = 0; i < 16; ++i) lists.push_back(RandomList(100000, 1000000, 100 + i));
  int64_t docs = 0;
  for (auto _ : state) {
    WordFreqORStream s;
    for (const Postings& l : lists) s.AddStream(OpenStream(l));
    for (s.Next(); !s.end; s.Next()) ++docs;
  }
  state.SetItemsProcessed(docs);
  state.counters["matches"] = static_cast<double>(docs) / state.iterations();
  state.counters["postings/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 16 * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Or16)->Unit(benchmark::kMillisecond);

// Three words over `documents` documents of 100 positions: word k at every
// third position from k (or, when `miss`, from 2k: never consecutive).
std::vector<Postings> DenseWords(int documents, bool miss) {
  std::vector<Postings> words;
  for (int k = 0; k < 3; ++k) {
    auto list = std::make_shared<MemoryPostings>();
    std::vector<int> positions;
    for (int p = miss ? 2 * k : k; p < 100; p += 3) positions.push_back(p);
    for (int d = 0; d < documents; ++d) list->AddPositions(d, positions);
    words.push_back(list);
  }
  return words;
}

void RunPhrase(benchmark::State& state, bool miss) {
  std::vector<Postings> words = DenseWords(10000, miss);
  int64_t docs = 0;
  int64_t occurrences = 0;
  for (auto _ : state) {
    WordFreqPhraseStream s;
    for (const Postings& w : words) s.AddStream(OpenStream(w));
    for (s.Next(); !s.end; s.Next()) {
      ++docs;
      occurrences += s.Freq();
    }
  }
  state.SetItemsProcessed(docs);
  state.counters["occurrences"] = static_cast<double>(occurrences) / state.iterations();
  double postings = 0;
  for (const Postings& w : words) postings += static_cast<double>(w->Size());
  state.counters["postings/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * postings,
                         benchmark::Counter::kIsRate);
}

void BM_PhraseDense(benchmark::State& state) { RunPhrase(state, false); }
BENCHMARK(BM_PhraseDense)->Unit(benchmark::kMillisecond);

void BM_PhraseDenseMiss(benchmark::State& state) { RunPhrase(state, true); }
BENCHMARK(BM_PhraseDenseMiss)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
