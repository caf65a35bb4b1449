// One-document segments: a 3 KB English text document with a title, a URL
// and a few attributes, written as a one-document segment into a
// RAMDirectory (what a partition does for every added document), with the
// collection's default settings (stored words, sentence texts, content
// fingerprints). The texts are generated deterministically, so figures
// compare across commits.
//
//   DocumentSegmentBench [--benchmark_filter=Text3K]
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

#include "collections/Document.h"
#include "index/IndexSettings.h"
#include "index/analysis/LanguageProcessorTable.h"
#include "runtime/Format.h"
#include "runtime/RAMDirectory.h"
#include "runtime/Utf8.h"
#include "tests/support/TestAttributeManager.h"

namespace Toveld {
namespace {

constexpr size_t kDocumentBytes = 3 * 1024;
constexpr int kDocuments = 64;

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

struct Corpus {
  std::vector<WString> texts;
  std::vector<WString> titles;
  size_t bytes = 0;
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    Random random;
    for (int i = 0; i < kDocuments; ++i) {
      const std::string text = MakeText(random);
      c.bytes += text.size();
      c.texts.push_back(WidenLatin1(text));
      c.titles.push_back(WidenLatin1(std::string(kWords[40 + random.Next(40)]) + " " + kWords[40 + random.Next(40)]));
    }
    return c;
  }();
  return corpus;
}

// The reserved attributes every collection defines, and two of a crawler.
void DefineAttributes(TestAttributeManager& attributes) {
  TestAttributeManager::Options returned;
  attributes.Define(u"__title", returned);
  TestAttributeManager::Options url = returned;
  url.indexed = true;
  attributes.Define(u"__url", url);
  TestAttributeManager::Options inserted = returned;
  inserted.type = kAttributeTime;
  inserted.sortable = true;
  attributes.Define(u"__inserted", inserted);
  TestAttributeManager::Options modified = inserted;
  attributes.Define(u"__modified", modified);
  TestAttributeManager::Options author = returned;
  author.indexed = true;
  author.tokenized = true;
  attributes.Define(u"author", author);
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
