// InterpolationSearch: the place of a 64-bit key among ascending unsigned
// 64-bit keys, found by interpolation (the duplicate-detection store
// searches its sparse index and its record blocks with it).
//
// The probe lo + (key - k(lo)) * (hi - lo) / (k(hi) - k(lo)) is computed in
// 128 bits (the product of two 64-bit differences overflows 64 bits),
// clamped into the open interval (lo, hi) so that every step narrows it, and
// the search stops as soon as the key lies outside the keys still in play,
// so neither an overflow nor a zero divisor can occur. A probe that fails
// to halve the interval is followed by one at its middle, so skewed keys
// cost O(log n) probes rather than O(n).
#pragma once

#include <algorithm>
#include <cstdint>

namespace Toveld {

// The last position in [lo, hi] whose key is <= `key`, or lo when `key` is
// below keyAt(lo). REQUIRES: lo <= hi; keyAt(lo) .. keyAt(hi) ascending
// without repeats.
template <typename KeyAt>
int32_t FindLastNotAbove(const KeyAt& keyAt, int32_t lo, int32_t hi, uint64_t key) {
  if (key <= keyAt(lo)) return lo;
  if (key >= keyAt(hi)) return hi;
  // From here keyAt(lo) < key < keyAt(hi).
  uint64_t low = keyAt(lo);
  uint64_t high = keyAt(hi);
  bool bisect = false;
  while (hi - lo > 1) {
    const int32_t width = hi - lo;
    int32_t probe = lo + width / 2;
    if (!bisect) {
      const unsigned __int128 span = static_cast<unsigned __int128>(key - low) * static_cast<uint32_t>(width);
      const int64_t guess = lo + static_cast<int64_t>(span / (high - low));
      probe = static_cast<int32_t>(std::clamp<int64_t>(guess, lo + 1, hi - 1));
    }
    const uint64_t at = keyAt(probe);
    if (at == key) return probe;
    if (at < key) {
      lo = probe;
      low = at;
    } else {
      hi = probe;
      high = at;
    }
    bisect = !bisect && 2 * (hi - lo) > width;
  }
  return lo;
}

}  // namespace Toveld
