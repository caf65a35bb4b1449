/*
 * Stems one word by converting it to UTF-8, running a libstemmer algorithm and converting the
 * result back. The thread's stem cache is asked first and filled afterwards. When no stem can be
 * made, the word itself is returned, cut to the maximum length.
 */
#include "index/analysis/Stemmer.h"

#include <libstemmer.h>

#include <algorithm>
#include <cstring>

#include "index/analysis/StemCache.h"
#include "runtime/Utf8.h"

namespace Toveld {

Stemmer::Stemmer(const char* algorithm) : state_(sb_stemmer_new(algorithm, "UTF_8")) {
  const char** names = sb_stemmer_list();
  // The cache number is the position in libstemmer's list plus one, since 0 marks an empty cache
  // entry: index 3 gives 4.
  for (int32_t i = 0; state_ != nullptr && names[i] != nullptr; ++i) {
    if (std::strcmp(names[i], algorithm) == 0) algorithmNumber_ = i + 1;
  }
}

Stemmer::~Stemmer() { sb_stemmer_delete(state_); }

int32_t Stemmer::CopyUnchanged(const WChar* word, int32_t length, WChar* out) {
  length = std::min(length, kMaxWordLength);
  std::memcpy(out, word, static_cast<size_t>(length) * sizeof(WChar));
  out[length] = 0;
  return length;
}

// `out` needs room for kMaxWordLength units and the closing 0.
int32_t Stemmer::Stem(const WChar* word, int32_t length, WChar* out) {
  // Cut before the lookup, so that Find, the algorithm and Keep all see the same word.
  length = std::min(length, kMaxWordLength);
  if (!state_ || length <= 0) return CopyUnchanged(word, length < 0 ? 0 : length, out);
  // An algorithm outside libstemmer's list (an alias) goes without the cache.
  StemCache* cache = algorithmNumber_ != 0 ? &StemCache::ForThisThread() : nullptr;
  if (cache != nullptr) {
    if (const int32_t kept = cache->Find(algorithmNumber_, word, length, out); kept >= 0) return kept;
  }
  const size_t bytes = EncodeUtf8Units(WStringView(word, static_cast<size_t>(length)), utf8_);
  const sb_symbol* stem = sb_stemmer_stem(state_, reinterpret_cast<const sb_symbol*>(utf8_),
                                          static_cast<int>(bytes));
  // This result is not cached, so the next call tries the algorithm again.
  if (!stem) return CopyUnchanged(word, length, out);
  const int stemLength = sb_stemmer_length(state_);
  // The stem lies in memory owned by state_ and lasts only until its next use, so it is decoded
  // into `out` at once.
  const size_t units = DecodeUTF8ToBuffer(reinterpret_cast<const char*>(stem),
                                          static_cast<size_t>(stemLength), out, kMaxWordLength);
  out[units] = 0;
  if (cache != nullptr) cache->Keep(algorithmNumber_, word, length, out, static_cast<int32_t>(units));
  return static_cast<int32_t>(units);
}

}  // namespace Toveld
