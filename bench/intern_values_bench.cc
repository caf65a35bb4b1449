// Interning sortable string values into a collection's attribute registry
// whose every new value saves the collection settings file, as the index
// does for each new sort value of a string attribute.
//
//   intern_values_bench
//
// Workloads (20,000 distinct values each, in a fresh folder under $TMPDIR
// or /tmp; one iteration):
//   InternValues/Saved     every new value saves "collections" (written,
//                          synced, renamed over the old file, folder synced)
//   InternValues/InMemory  the same registry with its saves dropped: the
//                          cost of the tables alone
// Counters: values/s (per wall-clock second), saves, and bytes_written (the
// sum of the settings file's lengths over every save).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "collections/AttributeRegistry.h"
#include "runtime/FSDirectory.h"
#include "tests/support/SettingsTestCollection.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

constexpr int kValues = 20'000;

// Counts the saves and what they wrote; drops them when not `saving`.
class CountingCollection : public Testing::SettingsTestCollection {
 public:
  CountingCollection(const WString& path, bool saving) : SettingsTestCollection(path), saving_(saving) {}

  void SaveSettings() override {
    ++saves;
    if (!saving_) return;
    file.Save();
    bytesWritten += static_cast<double>(folder->FileLength(u"collections"));
  }

  double saves = 0;
  double bytesWritten = 0;

 private:
  bool saving_;
};

// Distinct values in no particular order, as titles arrive.
WString ValueText(int i) {
  const uint32_t scrambled = static_cast<uint32_t>(i) * 2654435761u;
  return WidenLatin1("title " + std::to_string(scrambled) + " " + std::to_string(i));
}

void InternValues(benchmark::State& state, bool saving) {
  for (auto _ : state) {
    TempFolder folder;
    CountingCollection collection(folder.WidePath(), saving);
    collection.index->OpenPartitions({collection.path});
    collection.registry.AddAttributeExclusive(u"title", u"", true, true, false, kAttributeString, false,
                                              kUserOwner);
    collection.saves = 0;
    collection.bytesWritten = 0;
    for (int i = 0; i < kValues; ++i) benchmark::DoNotOptimize(collection.registry.InternValue(ValueText(i)));
    state.counters["values/s"] = benchmark::Counter(kValues, benchmark::Counter::kIsRate);
    state.counters["saves"] = collection.saves;
    state.counters["bytes_written"] = collection.bytesWritten;
  }
}

BENCHMARK_CAPTURE(InternValues, Saved, true)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(InternValues, InMemory, false)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
