// SampleText: deterministic English-like text for benchmarks, so that
// figures compare across commits. The same seed always gives the same
// words, sentences and titles.
//
//   SampleTextSource source;
//   std::string text = source.Text(3 * 1024);   // sentences of 6 to 20 words
//   std::string title = source.Title();         // two longer words
//
// Not thread-safe: one source per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Toveld::Testing {

// A small deterministic generator (64-bit LCG, high bits).
class SampleRandom {
 public:
  explicit SampleRandom(uint64_t seed = 0x5EED) : state_(seed) {}

  // A number in [0, bound); `bound` > 0.
  uint32_t Next(uint32_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>((state_ >> 33) % bound);
  }

 private:
  uint64_t state_;
};

class SampleTextSource {
 public:
  explicit SampleTextSource(uint64_t seed = 0x5EED) : random_(seed) {}

  // Sentences of 6 to 20 words, each capitalised and ending with ". ",
  // until the text holds at least `bytes` bytes (ASCII only). Half the
  // words come from the 20 most frequent ones.
  std::string Text(size_t bytes);
  // Two of the longer words, separated by a space.
  std::string Title();
  SampleRandom& Random() { return random_; }

 private:
  SampleRandom random_;
};

}  // namespace Toveld::Testing
