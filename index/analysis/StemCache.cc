/*
 * Remembers stems in a fixed table where the hash of algorithm and word names the single slot to
 * look in. A finder that misses runs the algorithm itself and then hands the result to Keep, which
 * overwrites the slot. No lock is taken because each thread reaches its own table.
 */
#include "index/analysis/StemCache.h"

#include <cstring>

namespace Toveld {

StemCache& StemCache::ForThisThread() {
  // Thread-local storage holds just the pointer; the 8192 entries lie on the heap and are freed
  // when the thread ends.
  thread_local const std::unique_ptr<StemCache> cache = std::make_unique<StemCache>();
  return *cache;
}

size_t StemCache::SlotOf(int32_t algorithm, const WChar* word, int32_t length) {
  // FNV-1a over the algorithm number and the units.
  uint32_t hash = 2166136261u ^ static_cast<uint32_t>(algorithm);
  for (int32_t i = 0; i < length; ++i) hash = (hash ^ word[i]) * 16777619u;
  return hash % kEntries;
}

int32_t StemCache::Find(int32_t algorithm, const WChar* word, int32_t length, WChar* out) const {
  if (length > kCachedUnits) return -1;
  const Entry& entry = entries_[SlotOf(algorithm, word, length)];
  // Different words can share a slot, so the whole key is compared; an empty entry has algorithm 0
  // and matches no real number.
  if (entry.algorithm != algorithm || entry.length != length ||
      std::memcmp(entry.word, word, static_cast<size_t>(length) * sizeof(WChar)) != 0) {
    return -1;
  }
  std::memcpy(out, entry.stem, static_cast<size_t>(entry.stemLength) * sizeof(WChar));
  out[entry.stemLength] = 0;
  return entry.stemLength;
}

void StemCache::Keep(int32_t algorithm, const WChar* word, int32_t length, const WChar* stem,
                     int32_t stemLength) {
  // The limit of 16 units keeps both copies inside the entry's arrays.
  if (length > kCachedUnits || stemLength > kCachedUnits) return;
  Entry& entry = entries_[SlotOf(algorithm, word, length)];
  entry.algorithm = algorithm;
  entry.length = static_cast<uint8_t>(length);
  entry.stemLength = static_cast<uint8_t>(stemLength);
  std::memcpy(entry.word, word, static_cast<size_t>(length) * sizeof(WChar));
  std::memcpy(entry.stem, stem, static_cast<size_t>(stemLength) * sizeof(WChar));
}

}  // namespace Toveld
