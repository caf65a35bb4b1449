// Segment merge: 2000 one-document segments of 3 KB English documents in a
// RAMDirectory (what a partition holds when its merge policy fires) merged
// into one segment in an FSDirectory on a temporary folder. The documents
// are generated deterministically, so figures compare across commits.
//
//   segment_merge_bench [--benchmark_filter=Merge2000]
//
// Workloads:
//   Merge2000          the collection's default settings (stored words,
//                      sentence texts, content fingerprints) and one
//                      dimension
//   Merge2000NoExtras  without stored words and sentence texts
// items_per_second is documents merged per second; bytes_per_second counts
// the documents' text (UTF-8, one byte per character here). Rates are per
// wall-clock second. Each iteration drops the sources' cached readers first
// (untimed), so a merge builds them as a partition's merge does, and
// deletes the merged segment afterwards (untimed).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collections/documents/Document.h"
#include "index/IndexSettings.h"
#include "index/segment/Segment.h"
#include "index/merge/SegmentMerger.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/FSDirectory.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/TempFolder.h"
#include "tests/support/SampleText.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {
namespace {

using namespace Testing;

constexpr size_t kDocumentBytes = 3 * 1024;
constexpr int kDocuments = 2000;

const WChar* const kCategories[] = {u"news", u"sport", u"science", u"arts", u"travel"};

// The one-document segments, written once per workload.
struct Sources {
  TestAttributeManager attributes;
  IndexSettings settings;
  Ref<Directory> memory = MakeRef<RAMDirectory>();
  std::vector<Ref<Segment>> segments;
  size_t bytes = 0;

  explicit Sources(bool extras) {
    static LanguageProcessorTable languages(WidenLatin1(TOVELD_BIN_DIR));
    attributes.DefineReserved();
    attributes.Define(u"category", {.dimension = true});
    settings.AttributeManager = &attributes;
    settings.WantRelatedWords = extras;
    settings.UsesSentences = extras;

    SampleTextSource source;
    for (int i = 0; i < kDocuments; ++i) {
      const std::string text = source.Text(kDocumentBytes);
      bytes += text.size();
      const WString wide = WidenLatin1(text);
      const WString title =
          WidenLatin1(source.Title());
      Document* document = new Document(wide.c_str(), 0);
      document->AddStringAttribute(u"__title", title.c_str());
      document->AddStringAttribute(u"__url", FormatWide(u"http://example.org/docs/%d.html", i).c_str());
      document->AddTimeAttribute(u"__modified", 1700000000 + i);
      document->AddStringAttribute(u"category", kCategories[source.Random().Next(5)]);
      const WString name = FormatWide(u"en%d", i + 1);
      document->IndexDocument(memory, name, &settings);
      document->Release();
      segments.push_back(MakeRef<Segment>(name, memory, &attributes, false));
    }
  }
};

void MergeSegments(benchmark::State& state, bool extras) {
  Sources sources(extras);
  TempFolder folder;
  Ref<Directory> disk = MakeFSDirectory(folder.WidePath(), false);
  int64_t merged = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const Ref<Segment>& segment : sources.segments) segment->ReleaseReaders();
    const WString name = FormatWide(u"en%d", kDocuments + 1 + round++);
    state.ResumeTiming();

    SegmentMerger merger;
    for (const Ref<Segment>& segment : sources.segments) merger.AddSource(segment);
    if (!merger.Merge(disk, name, 0, 0, SegmentMerger::kAllDocuments)) state.SkipWithError("nothing merged");
    merged += merger.GetDocumentsWritten();

    state.PauseTiming();
    Segment::DeleteFiles(*disk, name);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(merged);
  state.SetBytesProcessed(static_cast<int64_t>(sources.bytes / kDocuments) * merged);
}

void Merge2000(benchmark::State& state) { MergeSegments(state, true); }
void Merge2000NoExtras(benchmark::State& state) { MergeSegments(state, false); }

BENCHMARK(Merge2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Merge2000NoExtras)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
