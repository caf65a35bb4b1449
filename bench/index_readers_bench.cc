// Segment readers over a segment written by the index's writers (in a
// RAMDirectory): postings read per second and dictionary lookups per second.
//
//   index_readers_bench --benchmark_filter=<name>
//
// BM_ScanNext        Next over every posting of a 10^6-posting term (documents
//                    0, 2, 4, ...; every fifth with freq 2).
// BM_ScanNextPositions the same through a position stream, reading the first
//                    occurrence of each document.
// BM_SkipToEvery1000 SkipTo to every 1000th document of the same term.
// BM_AndTwoTerms     the and of that term with a 10^5-posting term spread over
//                    the same documents, driven by SkipTo.
// BM_DictionarySeeks exact lookups of random terms among 10^6 terms.
// BM_DictionaryBatches the same terms looked up in batches of N (one walk in
//                    term order per batch).
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "index/segment/SegmentReader.h"
#include "index/segment/TermDictionaryReader.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "search/streams/WordFreqAndStream.h"
#include "tests/support/TestSegment.h"

namespace Toveld {
namespace {

// Postings of "long", one on each even document, so documents run from 0 to 1,999,998. The term
// "short" is drawn from the same 2 * kLongList numbers without repeats, so kShortList must stay no
// larger than that or the loop that draws it never ends.
constexpr int kLongList = 1000000;
constexpr int kShortList = 100000;
constexpr int kDictionaryTerms = 1000000;

// Rejects no document, so the streams hand out every posting and the counts below depend on the
// segment alone.
class AcceptEverything final : public ISearchDocumentFilter {
 public:
  bool Accept(int) override { return true; }
};

// One segment: "long" (documents 0, 2, ..., 2 x 10^6 - 2) and "short" (10^5
// random documents of the same range).
SegmentReader& Postings() {
  // Built on the first call and shared by every later benchmark. Each benchmark calls Postings
  // before its timed loop, so writing the segment is never part of a measurement.
  static Ref<SegmentReader> reader = [] {
    Ref<Directory> dir = MakeRef<RAMDirectory>();
    Testing::TestSegmentWriter writer(*dir, u"p");
    writer.StartTerm();
    for (int i = 0; i < kLongList; ++i) {
      // For i = 5 the document is 10 with freq 2, for i = 6 it is 12 with freq 1. The whole term
      // holds 1,200,000 occurrences.
      const int freq = i % 5 == 0 ? 2 : 1;
      writer.AddPosting(2 * i, freq);
      // Positions rise within a document: i = 5 gives 5 and then 12. The i % 13 part varies the
      // first position from one document to the next.
      for (int k = 0; k < freq; ++k) writer.AddOccurrence(k * 7 + i % 13, 1 + k);
    }
    writer.FinishTerm(u"long");
    // The fixed seed gives the same documents on every run, since the standard defines the output
    // of mt19937.
    std::mt19937 rng(5);
    // The set drops repeated draws and hands the documents back in ascending order, the order in
    // which the first term's postings were added too. Odd documents are drawn as well, so only
    // about half of them also hold "long".
    std::set<int> documents;
    while (static_cast<int>(documents.size()) < kShortList) documents.insert(static_cast<int>(rng() % (2 * kLongList)));
    writer.StartTerm();
    for (int d : documents) {
      writer.AddPosting(d, 1);
      writer.AddOccurrence(d % 17, 1);
    }
    writer.FinishTerm(u"short");
    writer.Close();
    return Testing::OpenTestSegmentReader(dir, u"p");
  }();
  return *reader;
}

void BM_ScanNext(benchmark::State& state) {
  SegmentReader& reader = Postings();
  Ref<ISearchDocumentFilter> filter = MakeRef<AcceptEverything>();
  int64_t postings = 0;
  int64_t sum = 0;
  // A stream can be read through only once, so each iteration opens a new one. It already stands
  // on its first posting: the loop reads Freq before the first call of Next.
  for (auto _ : state) {
    Ref<WordFreqStreamReader> stream = reader.GetWordFreqStream(u"long", filter);
    for (WordFreqStreamReader& s = *stream; !s.end; s.Next()) {
      sum += s.Freq();
      ++postings;
    }
  }
  // Keeps the sum in use, so that the compiler cannot drop the reads that feed it.
  benchmark::DoNotOptimize(sum);
  state.counters["postings/s"] = benchmark::Counter(static_cast<double>(postings), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanNext)->Unit(benchmark::kMillisecond);

void BM_ScanNextPositions(benchmark::State& state) {
  SegmentReader& reader = Postings();
  Ref<ISearchDocumentFilter> filter = MakeRef<AcceptEverything>();
  int64_t postings = 0;
  int64_t sum = 0;
  for (auto _ : state) {
    Ref<WordPosStreamReader> stream = reader.GetWordPosStream(u"long", filter);
    for (WordPosStreamReader& s = *stream; !s.end; s.Next()) {
      sum += s.Position();
      ++postings;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["postings/s"] = benchmark::Counter(static_cast<double>(postings), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanNextPositions)->Unit(benchmark::kMillisecond);

void BM_SkipToEvery1000(benchmark::State& state) {
  SegmentReader& reader = Postings();
  Ref<ISearchDocumentFilter> filter = MakeRef<AcceptEverything>();
  int64_t skips = 0;
  for (auto _ : state) {
    Ref<WordFreqStreamReader> stream = reader.GetWordFreqStream(u"long", filter);
    // Targets run 0, 1000, ..., 1,999,000, each a document of the term and 500 postings after the
    // one before. SkipTo returns false at 2,000,000, past the last document, which ends the loop
    // uncounted after 2,000 skips.
    for (int target = 0; stream->SkipTo(target); target += 1000) ++skips;
  }
  state.counters["skips/s"] = benchmark::Counter(static_cast<double>(skips), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkipToEvery1000)->Unit(benchmark::kMillisecond);

void BM_AndTwoTerms(benchmark::State& state) {
  SegmentReader& reader = Postings();
  Ref<ISearchDocumentFilter> filter = MakeRef<AcceptEverything>();
  int64_t matches = 0;
  for (auto _ : state) {
    WordFreqAndStream both;
    both.AddStream(reader.GetWordFreqStream(u"long", filter));
    both.AddStream(reader.GetWordFreqStream(u"short", filter));
    // Unlike the single streams above, the and needs one Next before it stands on its first match,
    // hence the call in the loop's first clause.
    for (both.Next(); !both.end; both.Next()) ++matches;
  }
  // Divided by the iterations to give the matches of one query, about 50,000. The figure should
  // not change between runs, so a change points to the streams and not to speed.
  state.counters["matches"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AndTwoTerms)->Unit(benchmark::kMillisecond);

// Padding to seven digits makes text order equal number order: 42 gives term0000042. Unpadded,
// term10 would sort before term2 and the ascending loop in Dictionary would add terms out of
// order.
WString DictionaryTerm(int i) { return FormatWide(u"term%07d", i); }

TermDictionaryReader& Dictionary() {
  static Ref<TermDictionaryReader> dictionary = [] {
    Ref<Directory> dir = MakeRef<RAMDirectory>();
    {
      // The inner scope closes and destroys the writer before a reader opens the same name.
      TermDictionaryWriter writer(*dir, u"d");
      for (int i = 0; i < kDictionaryTerms; ++i)
        writer.AddTerm(DictionaryTerm(i), TermInfo{1, static_cast<uint64_t>(i), static_cast<uint64_t>(i)});
      writer.Close();
    }
    return MakeRef<TermDictionaryReader>(dir, u"d");
  }();
  return *dictionary;
}

void BM_DictionarySeeks(benchmark::State& state) {
  TermDictionaryReader& dictionary = Dictionary();
  // BM_DictionaryBatches uses the same seed and count, so both benchmarks look up the same 4096
  // terms, and each one exists.
  std::mt19937 rng(11);
  std::vector<WString> terms;
  for (int i = 0; i < 4096; ++i) terms.push_back(DictionaryTerm(static_cast<int>(rng() % kDictionaryTerms)));
  int64_t seeks = 0;
  int64_t found = 0;
  TermInfo info;
  for (auto _ : state) {
    // The mask wraps the index, so seek 4096 reuses terms[0]. It works because 4096 is a power of
    // two, and must change together with the number of terms drawn.
    found += dictionary.FindTerm(terms[static_cast<size_t>(seeks) & 4095], info) ? 1 : 0;
    ++seeks;
  }
  benchmark::DoNotOptimize(found);
  state.counters["seeks/s"] = benchmark::Counter(static_cast<double>(seeks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DictionarySeeks);

void BM_DictionaryBatches(benchmark::State& state) {
  TermDictionaryReader& dictionary = Dictionary();
  const size_t batchSize = static_cast<size_t>(state.range(0));
  std::mt19937 rng(11);
  std::vector<WString> terms;
  for (int i = 0; i < 4096; ++i) terms.push_back(DictionaryTerm(static_cast<int>(rng() % kDictionaryTerms)));
  // Holds pointers into terms, which must not grow once the batches are filled.
  std::vector<const WString*> batch(batchSize);
  std::vector<int32_t> counts(batchSize);
  int64_t seeks = 0;
  int64_t found = 0;
  for (auto _ : state) {
    // With batches of 256 the second takes terms 256 to 511 and the seventeenth starts again at 0.
    // Filling the pointers is timed along with the lookup.
    for (size_t k = 0; k < batchSize; ++k)
      batch[k] = &terms[static_cast<size_t>(seeks + static_cast<int64_t>(k)) & 4095];
    // The terms go in as drawn, unsorted, so whatever ordering the walk needs is part of the
    // measured time.
    dictionary.FindDocFreqs(batch, counts);
    for (int32_t count : counts) found += count;
    seeks += static_cast<int64_t>(batchSize);
  }
  benchmark::DoNotOptimize(found);
  state.counters["seeks/s"] = benchmark::Counter(static_cast<double>(seeks), benchmark::Counter::kIsRate);
}
// The argument is the batch size. seeks/s counts terms and not batches, so it compares directly
// with BM_DictionarySeeks.
BENCHMARK(BM_DictionaryBatches)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
