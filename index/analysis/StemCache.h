// StemCache: the stems one thread found last, shared by all its stemmers.
//
// Natural text repeats its words, and a lookup costs far less than a run of
// a Snowball algorithm. The cache is direct-mapped by a hash of the
// algorithm and the word: a new entry replaces whatever held its slot. Words
// and stems longer than kCachedUnits are never kept. An entry is found only
// for the same algorithm and exactly the same units, so a hit gives what the
// algorithm would give. Each thread has its own cache (ForThisThread), made
// on its first use: no locking.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "runtime/Text.h"

namespace Toveld {

class StemCache {
 public:
  static constexpr int32_t kCachedUnits = 16;

  static StemCache& ForThisThread();

  // Copies the kept stem of `word` (`length` units) by algorithm number
  // `algorithm` (1 and up) to `out`, 0-terminated, and returns its length;
  // -1 when none is kept.
  int32_t Find(int32_t algorithm, const WChar* word, int32_t length, WChar* out) const;
  // Keeps `stem` as the stem of `word`; nothing when either is too long.
  void Keep(int32_t algorithm, const WChar* word, int32_t length, const WChar* stem, int32_t stemLength);

 private:
  struct Entry {
    int32_t algorithm = 0;  // 0: empty
    uint8_t length = 0;
    uint8_t stemLength = 0;
    WChar word[kCachedUnits];
    WChar stem[kCachedUnits];
  };
  static constexpr size_t kEntries = 8192;

  static size_t SlotOf(int32_t algorithm, const WChar* word, int32_t length);

  std::array<Entry, kEntries> entries_{};
};

}  // namespace Toveld
