// Fingerprint: the 64-bit polynomial fingerprint over GF(2).
//
// Content and URL fingerprints in segments, the duplicate store and the web
// crawl state all store these values, so they must never change. Wide text
// is fingerprinted as its bytes, two per unit, low byte first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Toveld {

inline constexpr uint64_t kFingerprintPolynomial = 0x19B9648006EE40B5ull;
inline constexpr uint64_t kFingerprintInitial = 0x8000000000000000ull;

// Fingerprint of `length` bytes starting from `initial`.
uint64_t Fingerprint64(const void* bytes, size_t length, uint64_t initial);

inline uint64_t Fingerprint64OfBytes(const void* bytes, size_t length) {
  return Fingerprint64(bytes, length, kFingerprintInitial);
}

// Fingerprint of the bytes before the terminating 0.
uint64_t Fingerprint64OfCString(const char* s);

// Merges two fingerprints into one (order matters).
uint64_t Fingerprint64Combine(uint64_t a, uint64_t b);

// The byte-at-a-time definition; the reference the word loop must equal.
uint64_t Fingerprint64Bytewise(const void* bytes, size_t length, uint64_t initial);

// Entry b of table k (0..7): b taken through 8 x (k + 1) reduction steps.
uint64_t FingerprintTableEntry(int k, uint8_t b);
// Entry b of the combining function's byte substitution table.
uint8_t FingerprintSubstitution(uint8_t b);

}  // namespace Toveld
