// Segment merge: 2000 one-document segments of 3 KB English documents in a
// RAMDirectory (what a partition holds when its merge policy fires) merged
// into one segment in an FSDirectory on a temporary folder. The documents
// are generated deterministically, so figures compare across commits.
//
//   SegmentMergeBench [--benchmark_filter=Merge2000]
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

#include "collections/Document.h"
#include "index/IndexSettings.h"
#include "index/Segment.h"
#include "index/SegmentMerger.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/FSDirectory.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {
namespace {

constexpr size_t kDocumentBytes = 3 * 1024;
constexpr int kDocuments = 2000;

// A small deterministic generator (64-bit LCG, high bits).
class Random {
 public:
  uint32_t Next(uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>((state_ >> 33) % bound);
  }

 private:
  uint64_t state_ = 0x5EED;
};

const char* const kWords[] = {
    "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "was", "with", "be",
    "by", "on", "not", "this", "are", "or", "from", "at", "which", "but", "have", "an", "they",
    "one", "all", "can", "has", "there", "been", "more", "when", "will", "time", "people",
    "Search", "index", "documents", "running", "collections", "servers", "quickly", "important",
    "information", "government", "development", "international", "country", "children",
    "between", "something", "different", "another", "through", "national", "Company",
    "business", "question", "research", "university", "community", "computer", "language",
    "processing", "analysis", "relationships", "organization", "meetings", "studies", "walked",
    "houses", "cities", "results", "queries", "engines", "stemming", "sentences", "paragraphs",
    "e-mail", "John's", "don't", "U.S.", "3.14", "1,000", "well-known", "London", "Berlin",
};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];
const WChar* const kCategories[] = {u"news", u"sport", u"science", u"arts", u"travel"};

// About 3 KB of sentences of 6 to 20 words, each ending with '.'.
std::string MakeText(Random& random) {
  std::string text;
  while (text.size() < kDocumentBytes) {
    const uint32_t words = 6 + random.Next(15);
    for (uint32_t i = 0; i < words; ++i) {
      std::string word = kWords[random.Next(random.Next(2) ? kWordCount : 20)];
      if (i == 0) word[0] = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
      text += word;
      text += i + 1 == words ? ". " : " ";
    }
  }
  return text;
}

// The one-document segments, written once per workload.
struct Sources {
  TestAttributeManager attributes;
  IndexSettings settings;
  Ref<Directory> memory = MakeRef<RAMDirectory>();
  std::vector<Ref<Segment>> segments;
  size_t bytes = 0;

  explicit Sources(bool extras) {
    static LanguageProcessorTable languages(WidenLatin1(TOVELD_BIN_DIR));
    TestAttributeManager::Options returned;
    attributes.Define(u"__title", returned);
    TestAttributeManager::Options url = returned;
    url.indexed = true;
    attributes.Define(u"__url", url);
    TestAttributeManager::Options inserted = returned;
    inserted.type = kAttributeTime;
    inserted.sortable = true;
    attributes.Define(u"__inserted", inserted);
    attributes.Define(u"__modified", inserted);
    TestAttributeManager::Options category = returned;
    category.dimension = true;
    attributes.Define(u"category", category);
    settings.AttributeManager = &attributes;
    settings.WantRelatedWords = extras;
    settings.UsesSentences = extras;

    Random random;
    for (int i = 0; i < kDocuments; ++i) {
      const std::string text = MakeText(random);
      bytes += text.size();
      const WString wide = WidenLatin1(text);
      const WString title =
          WidenLatin1(std::string(kWords[40 + random.Next(40)]) + " " + kWords[40 + random.Next(40)]);
      Document* document = new Document(wide.c_str(), 0);
      document->AddStringAttribute(u"__title", title.c_str());
      document->AddStringAttribute(u"__url", FormatWide(u"http://example.org/docs/%d.html", i).c_str());
      document->AddTimeAttribute(u"__modified", 1700000000 + i);
      document->AddStringAttribute(u"category", kCategories[random.Next(5)]);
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
