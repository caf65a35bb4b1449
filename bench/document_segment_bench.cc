// One-document segments: a 3 KB English text document with a title, a URL
// and a few attributes, written as a one-document segment into a
// RAMDirectory (what a partition does for every added document), with the
// collection's default settings (stored words, sentence texts, content
// fingerprints). The texts are generated deterministically, so figures
// compare across commits.
//
//   document_segment_bench [--benchmark_filter=Text3K]
//
// Workloads:
//   Text3K           IndexDocument of 64 different 3 KB documents in turn
//   Text3KNoExtras   the same without stored words and sentence texts
// items_per_second is documents per second; bytes_per_second counts the
// documents' text (UTF-8, one byte per character here). Rates are per
// wall-clock second. Every 64 documents the directory is emptied.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collections/documents/Document.h"
#include "index/IndexSettings.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "runtime/Utf8.h"
#include "tests/support/SampleText.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {
namespace {

using namespace Testing;

constexpr size_t kDocumentBytes = 3 * 1024;
constexpr int kDocuments = 64;


struct Corpus {
  std::vector<WString> texts;
  std::vector<WString> titles;
  size_t bytes = 0;
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    SampleTextSource source;
    for (int i = 0; i < kDocuments; ++i) {
      const std::string text = source.Text(kDocumentBytes);
      c.bytes += text.size();
      c.texts.push_back(WidenLatin1(text));
      c.titles.push_back(WidenLatin1(source.Title()));
    }
    return c;
  }();
  return corpus;
}

// The reserved attributes every collection defines, and one of a crawler.
void DefineAttributes(TestAttributeManager& attributes) {
  attributes.DefineReserved();
  attributes.Define(u"author", {.tokenized = true, .searchable = true});
}

void WriteSegments(benchmark::State& state, bool extras) {
  static LanguageProcessorTable languages(WidenLatin1(TOVELD_BIN_DIR));
  const Corpus& corpus = TheCorpus();
  TestAttributeManager attributes;
  DefineAttributes(attributes);
  IndexSettings settings;
  settings.AttributeManager = &attributes;
  settings.WantRelatedWords = extras;
  settings.UsesSentences = extras;
  Ref<Directory> directory = MakeRef<RAMDirectory>();
  int64_t written = 0;
  for (auto _ : state) {
    const int i = static_cast<int>(written % kDocuments);
    if (i == 0) directory->DeleteAll();
    Document* document = new Document(corpus.texts[i].c_str(), 0);
    document->AddStringAttribute(u"__title", corpus.titles[i].c_str());
    document->AddStringAttribute(u"__url", FormatWide(u"http://example.org/docs/%d.html", i).c_str());
    document->AddTimeAttribute(u"__modified", 1700000000 + i);
    document->AddStringAttribute(u"Author", u"Ann Example");
    document->IndexDocument(directory, FormatWide(u"en%d", i), &settings);
    document->Release();
    ++written;
  }
  state.SetItemsProcessed(written);
  state.SetBytesProcessed(static_cast<int64_t>(corpus.bytes / kDocuments) * written);
}

void Text3K(benchmark::State& state) { WriteSegments(state, true); }
void Text3KNoExtras(benchmark::State& state) { WriteSegments(state, false); }

BENCHMARK(Text3K)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Text3KNoExtras)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
