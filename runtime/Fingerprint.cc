#include "runtime/Fingerprint.h"

#include <array>
#include <cstring>

namespace Toveld {
namespace {

constexpr uint64_t Reduce(uint64_t a) {
  return (a & 1) ? (a >> 1) ^ kFingerprintPolynomial : (a >> 1);
}

using Table = std::array<uint64_t, 256>;

// Table k holds each byte value taken through 8 x (k + 1) reduction steps.
// Tables 0-3 define the 32-bit word step; 4-7 extend it to 64-bit words,
// which halves the serial chain of table lookups and gives the same values.
constexpr std::array<Table, 8> MakeTables() {
  std::array<Table, 8> t{};
  for (int b = 0; b < 256; ++b) {
    uint64_t a = static_cast<uint64_t>(b);
    for (int k = 0; k < 8; ++k) {
      for (int step = 0; step < 8; ++step) a = Reduce(a);
      t[k][b] = a;
    }
  }
  return t;
}

constexpr std::array<Table, 8> kTables = MakeTables();
static_assert(kTables[0][1] == 0x091D9B8F02306FE7ull);
static_assert(kTables[1][1] == 0x13FC2B968B1A6E29ull);
static_assert(kTables[2][1] == 0x077E6F3C977F79CEull);
static_assert(kTables[3][1] == 0x149FDB75397B429Full);

// Byte substitution of the combining function. Stored fingerprints fix only
// its first and last sixteen entries. The other 224 were chosen once: the 224
// byte values missing from those 32 entries, shuffled by Fisher-Yates (i from
// 223 down to 1, j = next % (i + 1)) driven by splitmix64 seeded with the
// fingerprint polynomial; the last shuffled entry was then replaced by a copy
// of entry 0 (0x37), so the table holds 255 distinct values and is not a
// permutation. They must never change.
constexpr uint8_t kSubstitution[256] = {
    0x37, 0xFE, 0xFC, 0xFB, 0xFA, 0xF8, 0xF0, 0xF5, 0xF6, 0xEE, 0xED, 0xF4, 0x07, 0xBD, 0xD6, 0xEC,
    0x55, 0x7F, 0xBA, 0xAC, 0x0F, 0x56, 0x1F, 0xCC, 0x93, 0x8D, 0xC0, 0x50, 0xE5, 0x9B, 0x4B, 0x24,
    0xF3, 0x92, 0x15, 0x9D, 0xC5, 0x42, 0x87, 0x79, 0x71, 0x03, 0x4C, 0xE4, 0x69, 0xA8, 0x0A, 0x8E,
    0xE3, 0x66, 0x30, 0xCA, 0xCB, 0x17, 0x76, 0xB9, 0x5E, 0x68, 0x81, 0x1B, 0xB6, 0xB3, 0xBE, 0x3C,
    0x72, 0xD3, 0xDC, 0x41, 0xE8, 0x70, 0x7A, 0x3A, 0x98, 0xD4, 0x12, 0x90, 0x33, 0x23, 0x0C, 0x4E,
    0xCF, 0x64, 0x5C, 0x88, 0xA9, 0x99, 0x80, 0x1C, 0x8A, 0xC1, 0x6D, 0x21, 0x0B, 0x7B, 0x6E, 0xAE,
    0x9C, 0xB7, 0x1E, 0x4A, 0x10, 0x2D, 0xC7, 0x11, 0x9F, 0x74, 0x5F, 0x78, 0x5A, 0x19, 0x5B, 0x57,
    0x3D, 0x7D, 0xE0, 0xD2, 0x97, 0xBB, 0xA7, 0x9E, 0x59, 0x0E, 0x3F, 0x6C, 0xAA, 0x2C, 0xA4, 0xDB,
    0x34, 0x63, 0x3E, 0x06, 0xAD, 0x53, 0x94, 0x49, 0xAF, 0x7E, 0xB4, 0xC6, 0x40, 0xB8, 0x67, 0x08,
    0x61, 0x8B, 0xA1, 0x83, 0x4F, 0xB1, 0x31, 0xC8, 0x51, 0x47, 0xD1, 0xBF, 0xDA, 0xA3, 0xD5, 0xC4,
    0xA5, 0x84, 0x44, 0x5D, 0x00, 0x09, 0x36, 0xB0, 0xEB, 0x75, 0xCE, 0x43, 0x8C, 0x29, 0x14, 0x16,
    0x6B, 0x1D, 0x62, 0x91, 0x26, 0xA6, 0x25, 0x04, 0x77, 0x39, 0x96, 0x54, 0xBC, 0x32, 0xB2, 0x13,
    0x2B, 0xDF, 0x52, 0x38, 0x05, 0xA2, 0xA0, 0x85, 0xC9, 0xCD, 0x58, 0x65, 0x2A, 0x8F, 0x60, 0x89,
    0x1A, 0xC2, 0xD0, 0x2F, 0xD9, 0x95, 0x46, 0x86, 0x4D, 0xFF, 0x02, 0xDD, 0x28, 0xE9, 0x22, 0x7C,
    0xD8, 0x45, 0x6A, 0x9A, 0x2E, 0x01, 0x48, 0x0D, 0x20, 0x73, 0xB5, 0x35, 0xAB, 0x27, 0x6F, 0x37,
    0xE7, 0xD7, 0xE2, 0x82, 0xE1, 0xEA, 0xF1, 0xEF, 0x3B, 0xE6, 0xF7, 0x18, 0xF9, 0xF2, 0xDE, 0xFD,
};

inline uint64_t ByteStep(uint64_t f, uint8_t d) {
  return kTables[0][f & 0xFF] ^ (f >> 8) ^ (static_cast<uint64_t>(d) << 56);
}

inline uint64_t WordStep(uint64_t f, uint32_t w) {
  const uint32_t lo = static_cast<uint32_t>(f);
  return kTables[3][lo & 0xFF] ^ kTables[2][(lo >> 8) & 0xFF] ^ kTables[1][(lo >> 16) & 0xFF] ^
         kTables[0][lo >> 24] ^ (f >> 32) ^ (static_cast<uint64_t>(w) << 32);
}

// Eight byte steps at once: each byte of f goes through its remaining
// reductions, and the data word lands whole in the shifted-out space.
inline uint64_t DoubleWordStep(uint64_t f, uint64_t w) {
  return kTables[7][f & 0xFF] ^ kTables[6][(f >> 8) & 0xFF] ^ kTables[5][(f >> 16) & 0xFF] ^
         kTables[4][(f >> 24) & 0xFF] ^ kTables[3][(f >> 32) & 0xFF] ^
         kTables[2][(f >> 40) & 0xFF] ^ kTables[1][(f >> 48) & 0xFF] ^ kTables[0][f >> 56] ^ w;
}

inline uint32_t LoadLittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t LoadLittleEndian64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadLittleEndian32(p)) |
         (static_cast<uint64_t>(LoadLittleEndian32(p + 4)) << 32);
}

}  // namespace

uint64_t Fingerprint64Bytewise(const void* bytes, size_t length, uint64_t f) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) f = ByteStep(f, p[i]);
  return f;
}

// A double-word step equals eight byte steps and a word step four; bytes
// after the last whole word are taken one at a time. Words are assembled
// byte by byte, so the result does not depend on the alignment.
uint64_t Fingerprint64(const void* bytes, size_t length, uint64_t f) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  const uint8_t* end = p + length;
  while (end - p >= 8) {
    f = DoubleWordStep(f, LoadLittleEndian64(p));
    p += 8;
  }
  while (end - p >= 4) {
    f = WordStep(f, LoadLittleEndian32(p));
    p += 4;
  }
  while (p < end) f = ByteStep(f, *p++);
  return f;
}

uint64_t Fingerprint64OfCString(const char* s) {
  return Fingerprint64OfBytes(s, std::strlen(s));
}

uint64_t Fingerprint64Combine(uint64_t a, uint64_t b) {
  uint8_t buffer[16];
  for (int i = 0; i < 8; ++i) {
    buffer[i] = static_cast<uint8_t>(a >> (8 * i));
    buffer[8 + i] = static_cast<uint8_t>(b >> (8 * i));
  }
  const uint64_t f = Fingerprint64OfBytes(buffer, sizeof buffer);
  const uint32_t lo = static_cast<uint32_t>(f);
  const uint32_t hi = static_cast<uint32_t>(f >> 32);
  uint32_t newLo = hi * 0xF4872E10u - lo * 0x00DF7B77u;
  uint32_t newHi = hi * 0x0BF359A7u + lo * 0x402D619Bu;
  auto substitute = [](uint32_t v) {
    uint32_t r = 0;
    for (int k = 0; k < 4; ++k) r |= static_cast<uint32_t>(kSubstitution[(v >> (8 * k)) & 0xFF]) << (8 * k);
    return r;
  };
  newLo = substitute(newLo);
  newHi = substitute(newHi);
  return (static_cast<uint64_t>(newHi) << 32) | newLo;
}

uint64_t FingerprintTableEntry(int k, uint8_t b) { return kTables[k & 7][b]; }
uint8_t FingerprintSubstitution(uint8_t b) { return kSubstitution[b]; }

}  // namespace Toveld
