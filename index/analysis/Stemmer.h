// Stemmer: the state of one Snowball stemming algorithm (libstemmer).
//
// A stemmer state is not thread-safe: each token owns its own, and a token is
// used by one thread at a time. The state keeps its working buffers between
// calls, so stemming allocates nothing once the longest word seen so far has
// been stemmed. Short words are looked up in the thread's StemCache first.
#pragma once

#include <cstdint>

#include "runtime/Text.h"

struct sb_stemmer;

namespace Toveld {

class Stemmer {
 public:
  // Longest word handed to Stem, and so the longest stem (plus a 0).
  static constexpr int32_t kMaxWordLength = 511;

  // `algorithm` is a libstemmer name ("english", "french", ...). When the
  // state cannot be made (unknown name, out of memory) the stemmer stems
  // nothing: Stem returns every word unchanged.
  explicit Stemmer(const char* algorithm);
  ~Stemmer();
  Stemmer(const Stemmer&) = delete;
  Stemmer& operator=(const Stemmer&) = delete;

  // Writes the stem of `word` (`length` units, 1..kMaxWordLength, lower-case)
  // to `out`, which has room for kMaxWordLength + 1 units, 0-terminates it
  // and returns its length (at most kMaxWordLength). Each unit is one symbol
  // of the algorithm. On failure (the library runs out of memory) the word is
  // copied unchanged.
  int32_t Stem(const WChar* word, int32_t length, WChar* out);

 private:
  int32_t CopyUnchanged(const WChar* word, int32_t length, WChar* out);

  sb_stemmer* state_;
  // The algorithm's place in libstemmer's list plus 1: its StemCache key.
  int32_t algorithmNumber_ = 0;
  // The word in UTF-8: at most 3 bytes per unit.
  char utf8_[kMaxWordLength * 3];
};

}  // namespace Toveld
