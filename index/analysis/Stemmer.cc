#include "index/analysis/Stemmer.h"

#include <libstemmer.h>

#include <algorithm>
#include <cstring>

#include "runtime/Utf8.h"

namespace Toveld {

Stemmer::Stemmer(const char* algorithm) : state_(sb_stemmer_new(algorithm, "UTF_8")) {}

Stemmer::~Stemmer() { sb_stemmer_delete(state_); }

int32_t Stemmer::CopyUnchanged(const WChar* word, int32_t length, WChar* out) {
  length = std::min(length, kMaxWordLength);
  std::memcpy(out, word, static_cast<size_t>(length) * sizeof(WChar));
  out[length] = 0;
  return length;
}

int32_t Stemmer::Stem(const WChar* word, int32_t length, WChar* out) {
  length = std::min(length, kMaxWordLength);
  if (!state_ || length <= 0) return CopyUnchanged(word, length < 0 ? 0 : length, out);
  char* p = utf8_;
  for (int32_t i = 0; i < length; ++i) {
    const WChar c = word[i];
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
    } else {
      p += EncodeUtf8(c, p);
    }
  }
  const sb_symbol* stem = sb_stemmer_stem(state_, reinterpret_cast<const sb_symbol*>(utf8_),
                                          static_cast<int>(p - utf8_));
  if (!stem) return CopyUnchanged(word, length, out);
  const int stemLength = sb_stemmer_length(state_);
  const size_t units = DecodeUTF8ToBuffer(reinterpret_cast<const char*>(stem),
                                          static_cast<size_t>(stemLength), out, kMaxWordLength);
  out[units] = 0;
  return static_cast<int32_t>(units);
}

}  // namespace Toveld
