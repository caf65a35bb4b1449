// Interning sortable string values into a collection's attribute registry
// whose new values reach the collection settings file on disk only when a
// segments list may name them: each list write of the index first calls
// MakeValuesDurable, which writes the file once for every value new since
// the last write.
//
//   intern_values_bench
//
// Workloads (20,000 distinct values each, in a fresh folder under $TMPDIR
// or /tmp; one iteration). A "list" is the MakeValuesDurable call a
// segments-list write makes, here made directly so that only the settings
// file is measured:
//   InternValues/ListEveryValue  a list after every new value: one write of
//                                "collections" per value (written, synced,
//                                renamed over the old file, folder synced),
//                                what every intern cost when each one saved
//   InternValues/ListEvery1000   a list after every 1,000 new values, as a
//                                flush of 1,000 newly titled documents makes
//   InternValues/NoList          interning only: the tables alone, no write
// Counters: values/s (per wall-clock second), saves (writes of the file),
// and bytes_written (the sum of the file's lengths over every write).
#include <benchmark/benchmark.h>

#include <string>

#include "collections/settings/AttributeRegistry.h"
#include "tests/support/SettingsTestCollection.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

constexpr int kValues = 20'000;

// Counts the writes of the settings file and what they wrote.
class CountingCollection : public Testing::SettingsTestCollection {
 public:
  explicit CountingCollection(const WString& path) : SettingsTestCollection(path) {}

  void SaveInternedValues() override {
    // The registry asks only when a value is new, so each request writes.
    SettingsTestCollection::SaveInternedValues();
    ++saves;
    bytesWritten += static_cast<double>(folder->FileLength(u"collections"));
  }

  double saves = 0;
  double bytesWritten = 0;
};

// Distinct values in no particular order, as titles arrive.
WString ValueText(int i) {
  const uint32_t scrambled = static_cast<uint32_t>(i) * 2654435761u;
  return WidenLatin1("title " + std::to_string(scrambled) + " " + std::to_string(i));
}

// `valuesPerList` 0: no list at all.
void InternValues(benchmark::State& state, int valuesPerList) {
  for (auto _ : state) {
    TempFolder folder;
    CountingCollection collection(folder.WidePath());
    collection.index->OpenPartitions({collection.path});
    collection.registry.AddAttributeExclusive(u"title", u"", true, true, false, kAttributeString, false,
                                              kUserOwner);
    for (int i = 0; i < kValues; ++i) {
      benchmark::DoNotOptimize(collection.registry.InternValue(ValueText(i)));
      if (valuesPerList != 0 && (i + 1) % valuesPerList == 0) collection.registry.MakeValuesDurable();
    }
    state.counters["values/s"] = benchmark::Counter(kValues, benchmark::Counter::kIsRate);
    state.counters["saves"] = collection.saves;
    state.counters["bytes_written"] = collection.bytesWritten;
  }
}

BENCHMARK_CAPTURE(InternValues, ListEveryValue, 1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(InternValues, ListEvery1000, 1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(InternValues, NoList, 0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
