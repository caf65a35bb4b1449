// The scoring walk of one partition over in-memory postings: 10^6 documents,
// three query words of document frequency 500,000, 50,000 and 5,000, weighted
// ln(N / (df + 0.5)) (0.69, 3.00 and 5.30). Reports index documents walked
// per second (documents/s) and postings of the three words per second
// (postings/s), with the documents visited and pairs taken per walk.
//
//   score_iterator_bench --benchmark_filter=<name>
//
// BM_ScoreWalkUnpruned  threshold 0: every document of every word is visited.
// BM_ScoreWalkPruned    the threshold goes to 4.0 after the first 1,000
//                       documents (as a full result heap would raise it):
//                       the two lighter words (0.69 + 3.00 < 4.0) are demoted
//                       and only follow the heaviest one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "search/rank/DocumentScoreIterator.h"
#include "tests/support/MemoryIndexReader.h"
#include "tests/support/TestIndex.h"

namespace Toveld {
namespace {

using Testing::MemoryIndexReader;
using Testing::MemoryPostings;
using Testing::TestIndex;

constexpr int kDocuments = 1000000;
constexpr int kFrequencies[] = {500000, 50000, 5000};

class AcceptAll final : public ISearchDocumentFilter {
 public:
  bool Accept(int) override { return true; }
};

// `count` distinct documents of [0, kDocuments), each with one occurrence.
std::shared_ptr<const MemoryPostings> RandomPostings(int count, uint32_t seed) {
  std::vector<int> documents(kDocuments);
  std::iota(documents.begin(), documents.end(), 0);
  std::mt19937 rng(seed);
  std::shuffle(documents.begin(), documents.end(), rng);
  documents.resize(count);
  std::sort(documents.begin(), documents.end());
  auto postings = std::make_shared<MemoryPostings>();
  for (int d : documents) postings->Add(d, {1});
  return postings;
}

struct Corpus {
  Corpus() {
    auto reader = MakeRef<MemoryIndexReader>();
    for (int i = 0; i < 3; ++i) {
      const WString term = u"w" + WString(1, static_cast<char16_t>(u'0' + i));
      reader->AddTerm(term, RandomPostings(kFrequencies[i], 11 + i));
      words.emplace_back(term, kWordChosen, true);
      words.back().weight = std::log(static_cast<double>(kDocuments) / (kFrequencies[i] + 0.5));
      postings += kFrequencies[i];
    }
    index = MakeRef<TestIndex>(reader, kDocuments);
  }
  Ref<IIndex> index;
  std::vector<FieldRecord> words;
  int64_t postings = 0;
};

const Corpus& TheCorpus() {
  static const Corpus corpus;
  return corpus;
}

// One walk, reading each pair as the scoring pass does; raises the
// threshold once `raiseAfter` documents have been visited (never for < 0).
void Walk(benchmark::State& state, int raiseAfter) {
  const Corpus& corpus = TheCorpus();
  Ref<ISearchDocumentFilter> filter = MakeRef<AcceptAll>();
  int64_t visited = 0;
  int64_t pairs = 0;
  for (auto _ : state) {
    DocumentScoreIterator it(corpus.index, corpus.words, nullptr, kDocuments, filter);
    double score = 0.0;
    int64_t documents = 0;
    bool newDocument = true;
    while (!it.end) {
      if (newDocument && ++documents == raiseAfter) it.threshold = 4.0;
      score += it.frequency * corpus.words[it.wordIndex].weight;
      ++pairs;
      newDocument = !it.Advance();
    }
    benchmark::DoNotOptimize(score);
    visited += documents;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["documents/s"] = benchmark::Counter(iterations * kDocuments, benchmark::Counter::kIsRate);
  state.counters["postings/s"] =
      benchmark::Counter(iterations * static_cast<double>(corpus.postings), benchmark::Counter::kIsRate);
  state.counters["visited"] = static_cast<double>(visited) / iterations;
  state.counters["pairs"] = static_cast<double>(pairs) / iterations;
}

void BM_ScoreWalkUnpruned(benchmark::State& state) { Walk(state, -1); }
BENCHMARK(BM_ScoreWalkUnpruned)->Unit(benchmark::kMillisecond);

void BM_ScoreWalkPruned(benchmark::State& state) { Walk(state, 1000); }
BENCHMARK(BM_ScoreWalkPruned)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
