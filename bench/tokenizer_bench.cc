// Tokenizer throughput: 10 MB of English and 10 MB of CJK text cut with
// BeginTokens/NextToken, stemming on, one thread. The texts are generated
// deterministically, so figures compare across commits.
//
//   tokenizer_bench [--benchmark_filter=English|CJK]
//
// bytes_per_second counts the text's UTF-8 size (English: one byte per
// character); allocs_per_token counts operator new calls while tokenizing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "index/analysis/CJKProcessing.h"
#include "index/analysis/LatinLanguages.h"
#include "runtime/Utf8.h"
#include "tests/support/SampleText.h"

namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

// Counting replacements of the global allocation functions. GCC sees the
// inlined malloc/free pair across them and warns about a mismatch that the
// replacement itself makes correct.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace Toveld {
namespace {

using Testing::SampleRandom;

constexpr size_t kTextBytes = 10 * 1024 * 1024;

// Frequent words first; picks favour the front of the list (roughly Zipf).
const char* const kEnglishWords[] = {
    "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "was", "with", "be",
    "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have",
    "an", "had", "they", "you", "were", "their", "one", "all", "we", "can", "her", "has",
    "there", "been", "if", "more", "when", "will", "would", "who", "so", "no", "time",
    "people", "search", "index", "document", "running", "collections", "servers", "quickly",
    "important", "information", "government", "development", "international", "country",
    "children", "between", "something", "different", "another", "through", "national",
    "company", "business", "question", "research", "university", "community", "computer",
    "language", "processing", "analysis", "relationships", "generously", "organization",
    "happiness", "connected", "meetings", "studies", "walked", "houses", "cities", "running",
    "results", "queries", "engines", "stemming", "tokenizer", "sentences", "paragraphs",
    "e-mail", "John's", "don't", "U.S.", "3.14", "1,000", "C++", "well-known", "state-of-the-art",
};

// The long tail of the vocabulary: made-up words of two to four syllables,
// some with an inflectional or derivational ending for the stemmer to strip.
const char* const kSyllables[] = {"ta", "per", "con", "mi", "lo", "ven", "dra", "sul", "ex",
                                  "qui", "ro", "bal", "ster", "ni", "fo", "gram", "tri", "ca"};
const char* const kEndings[] = {"", "", "s", "ing", "ed", "ly", "ation", "ness", "ment", "er"};

std::string PickEnglish(SampleRandom& random) {
  if (random.Next(4) == 0) {
    std::string word;
    for (uint32_t i = 2 + random.Next(3); i > 0; --i) word += kSyllables[random.Next(18)];
    return word + kEndings[random.Next(10)];
  }
  constexpr uint32_t n = sizeof kEnglishWords / sizeof kEnglishWords[0];
  // The minimum of two draws favours small indexes.
  const uint32_t a = random.Next(n), b = random.Next(n);
  return kEnglishWords[a < b ? a : b];
}

WString MakeEnglishText(size_t& utf8Bytes) {
  SampleRandom random;
  std::string text;
  text.reserve(kTextBytes + 256);
  while (text.size() < kTextBytes) {
    const uint32_t words = 6 + random.Next(18);
    for (uint32_t i = 0; i < words; ++i) {
      std::string word = PickEnglish(random);
      if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
      text += word;
      if (i + 1 < words) text += random.Next(10) == 0 ? ", " : " ";
    }
    text += random.Next(8) == 0 ? "?" : ".";
    text += random.Next(6) == 0 ? "\n\n" : " ";
  }
  utf8Bytes = text.size();
  return WidenLatin1(text);
}

WString MakeCJKText(size_t& utf8Bytes) {
  SampleRandom random;
  WString text;
  utf8Bytes = 0;
  auto append = [&](WChar c) {
    text.push_back(c);
    utf8Bytes += Utf8LengthOfUnit(c);
  };
  while (utf8Bytes < kTextBytes) {
    const uint32_t chars = 8 + random.Next(30);
    for (uint32_t i = 0; i < chars; ++i) {
      if (random.Next(40) == 0) {
        for (char c : std::string(random.Next(2) ? "Linux" : "2024")) append(static_cast<WChar>(c));
        continue;
      }
      // Common ideographs: the first 3000 of the CJK Unified Ideographs block.
      append(static_cast<WChar>(0x4E00 + random.Next(3000)));
      if (i + 1 < chars && random.Next(12) == 0) append(0xFF0C);  // fullwidth comma
    }
    append(0x3002);  // ideographic full stop
    if (random.Next(6) == 0) append(0x2029);
  }
  return text;
}

void Tokenize(benchmark::State& state, const LanguageProcessing& processor, const WString& text,
              size_t utf8Bytes) {
  uint64_t tokens = 0;
  uint64_t variants = 0;
  const uint64_t allocationsBefore = allocations.load();
  for (auto _ : state) {
    Ref<LanguageProcessing::Token> token =
        processor.BeginTokens(text.data(), static_cast<int32_t>(text.size()));
    while (processor.NextToken(*token)) {
      ++tokens;
      variants += static_cast<uint64_t>(token->variantCount);
    }
    benchmark::DoNotOptimize(variants);
  }
  const double allocationsDuring = static_cast<double>(allocations.load() - allocationsBefore);
  state.SetBytesProcessed(static_cast<int64_t>(utf8Bytes) * state.iterations());
  state.counters["tokens_per_second"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.counters["allocs_per_token"] = tokens ? allocationsDuring / static_cast<double>(tokens) : 0;
  state.counters["variants_per_token"] =
      tokens ? static_cast<double>(variants) / static_cast<double>(tokens) : 0;
}

// Stop words from the bin folder, as the server reads them.
const WString& BinFolder() {
  static const WString folder = DecodeUtf8Strict(TOVELD_BIN_DIR);
  return folder;
}

void BM_TokenizeEnglish(benchmark::State& state) {
  static size_t bytes = 0;
  static const WString text = MakeEnglishText(bytes);
  static const LanguageProcessingEN english(BinFolder());
  Tokenize(state, english, text, bytes);
}
BENCHMARK(BM_TokenizeEnglish)->Unit(benchmark::kMillisecond);

void BM_TokenizeCJK(benchmark::State& state) {
  static size_t bytes = 0;
  static const WString text = MakeCJKText(bytes);
  static const CJKProcessing cjk(BinFolder());
  Tokenize(state, cjk, text, bytes);
}
BENCHMARK(BM_TokenizeCJK)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Toveld

BENCHMARK_MAIN();
