// make_synthetic_corpus: a reproducible text corpus for the search
// benchmarks, and for peer engines run on the same documents.
//
//   make_synthetic_corpus OUT_DIR DOCS [--seed S]
//
// Writes DOCS files OUT_DIR/<folder>/<number>.txt, 1000 to a folder
// ("000000/000000.txt" ...). Each file is a title line of 3 to 8 words,
// then paragraphs (a blank line before each) of sentences of 6 to 20
// words ending in ". "; a document has 150 to 450 words, 300 on average.
// Words are drawn with Zipf exponent 1.07 from a fixed vocabulary of
// 50,000 distinct lower-case words of 2 to 12 letters (the same for every
// seed). The same seed (default 1) gives the same files on every machine:
// the generator and the draws are spelled out here, not left to the
// standard library's distributions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kVocabulary = 50000;
constexpr double kZipfExponent = 1.07;
constexpr uint64_t kVocabularySeed = 0x746f76656c64ULL;

// SplitMix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high].
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1)); }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  uint64_t state_;
};

std::vector<std::string> MakeVocabulary() {
  Random random(kVocabularySeed);
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  while (static_cast<int>(words.size()) < kVocabulary) {
    std::string word(static_cast<size_t>(random.Between(2, 12)), 'a');
    for (char& c : word) c = static_cast<char>('a' + random.Between(0, 25));
    if (seen.insert(word).second) words.push_back(std::move(word));
  }
  return words;
}

// The cumulative Zipf weights of ranks 1..kVocabulary, normalised to 1.
std::vector<double> ZipfTable() {
  std::vector<double> cumulative(kVocabulary);
  double sum = 0.0;
  for (int rank = 1; rank <= kVocabulary; ++rank) {
    sum += 1.0 / std::pow(static_cast<double>(rank), kZipfExponent);
    cumulative[static_cast<size_t>(rank - 1)] = sum;
  }
  for (double& c : cumulative) c /= sum;
  return cumulative;
}

class Writer {
 public:
  Writer(uint64_t seed) : random_(seed), words_(MakeVocabulary()), zipf_(ZipfTable()) {}

  const std::string& Word() {
    const auto at = std::upper_bound(zipf_.begin(), zipf_.end(), random_.Unit());
    return words_[static_cast<size_t>(std::min<ptrdiff_t>(at - zipf_.begin(), kVocabulary - 1))];
  }

  std::string Document() {
    std::string text;
    const int titleWords = random_.Between(3, 8);
    for (int i = 0; i < titleWords; ++i) {
      if (i > 0) text += ' ';
      text += Word();
    }
    text += '\n';
    int remaining = random_.Between(150, 450);
    while (remaining > 0) {
      text += '\n';
      int paragraph = std::min(remaining, random_.Between(30, 90));
      remaining -= paragraph;
      while (paragraph > 0) {
        const int sentence = std::min(paragraph, random_.Between(6, 20));
        paragraph -= sentence;
        for (int i = 0; i < sentence; ++i) {
          text += Word();
          text += i + 1 < sentence ? " " : ". ";
        }
      }
      text += '\n';
    }
    return text;
  }

 private:
  Random random_;
  std::vector<std::string> words_;
  std::vector<double> zipf_;
};

int Usage() {
  std::cerr << "usage: make_synthetic_corpus OUT_DIR DOCS [--seed S]\n";
  return 2;
}

std::string Numbered(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%06d", n);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return Usage();
  const std::filesystem::path out = argv[1];
  const long documents = std::strtol(argv[2], nullptr, 10);
  uint64_t seed = 1;
  if (argc == 5) {
    if (std::string(argv[3]) != "--seed") return Usage();
    seed = std::strtoull(argv[4], nullptr, 10);
  }
  if (documents < 1) return Usage();
  Writer writer(seed);
  for (int i = 0; i < documents; ++i) {
    const std::filesystem::path folder = out / Numbered(i / 1000 * 1000);
    if (i % 1000 == 0) std::filesystem::create_directories(folder);
    std::ofstream file(folder / (Numbered(i) + ".txt"), std::ios::binary | std::ios::trunc);
    file << writer.Document();
    if (!file) {
      std::cerr << "make_synthetic_corpus: cannot write " << (folder / (Numbered(i) + ".txt")).string() << "\n";
      return 1;
    }
  }
  return 0;
}
