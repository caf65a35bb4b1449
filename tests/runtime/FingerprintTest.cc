/*
 * Pins the 64-bit fingerprint to fixed results, so that a change to its tables, byte order or
 * arithmetic shows up as a failure. Literal values cover table entries and short inputs. The
 * bytewise function then serves as the reference for the rest: the ordinary byte function must
 * agree with it at each tested length and alignment, and the combine step is rebuilt on top of it.
 */
#include "runtime/Fingerprint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace Toveld {
namespace {

TEST(FingerprintTest, TablesHoldTheGivenEntries) {
  EXPECT_EQ(FingerprintTableEntry(0, 1), 0x091D9B8F02306FE7ull);
  EXPECT_EQ(FingerprintTableEntry(1, 1), 0x13FC2B968B1A6E29ull);
  EXPECT_EQ(FingerprintTableEntry(2, 1), 0x077E6F3C977F79CEull);
  EXPECT_EQ(FingerprintTableEntry(3, 1), 0x149FDB75397B429Full);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(FingerprintTableEntry(k, 0), 0u);
}

// 256 indexes giving 255 distinct values means exactly one value occurs twice, so the substitution
// is not a permutation and cannot be inverted.
TEST(FingerprintTest, SubstitutionTableHas255DistinctValuesAndTheFixedEnds) {
  const uint8_t head[16] = {0x37, 0xFE, 0xFC, 0xFB, 0xFA, 0xF8, 0xF0, 0xF5,
                            0xF6, 0xEE, 0xED, 0xF4, 0x07, 0xBD, 0xD6, 0xEC};
  const uint8_t tail[16] = {0xE7, 0xD7, 0xE2, 0x82, 0xE1, 0xEA, 0xF1, 0xEF,
                            0x3B, 0xE6, 0xF7, 0x18, 0xF9, 0xF2, 0xDE, 0xFD};
  std::set<int> values;
  for (int i = 0; i < 256; ++i) values.insert(FingerprintSubstitution(static_cast<uint8_t>(i)));
  EXPECT_EQ(values.size(), 255u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(FingerprintSubstitution(static_cast<uint8_t>(i)), head[i]);
    EXPECT_EQ(FingerprintSubstitution(static_cast<uint8_t>(240 + i)), tail[i]);
  }
}

TEST(FingerprintTest, KnownValues) {
  EXPECT_EQ(Fingerprint64OfBytes("", 0), 0x8000000000000000ull);
  // The last byte ends up highest: 0x63, 0x62, 0x61 for c, b, a, followed by the 0x80 of the empty
  // input's value, moved down by 24 bits.
  EXPECT_EQ(Fingerprint64OfBytes("abc", 3), 0x6362618000000000ull);
  EXPECT_EQ(Fingerprint64OfCString("abc"), 0x6362618000000000ull);
  // Wide text is hashed as two bytes per unit, low byte first.
  const char16_t wide[] = u"ab";
  const unsigned char bytes[] = {'a', 0, 'b', 0};
  // The length is in bytes, so 4 covers the two units and leaves out the terminator.
  EXPECT_EQ(Fingerprint64OfBytes(wide, 4), Fingerprint64OfBytes(bytes, 4));
}

TEST(FingerprintTest, WordLoopEqualsBytewiseDefinitionAtEveryAlignment) {
  // A fixed seed gives the same data on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::vector<uint8_t> data(64 + 8);
  for (auto& b : data) b = static_cast<uint8_t>(random());
  // The largest offset and length reach 7 + 64 = 71 bytes, within the 80 here.
  std::vector<uint8_t> shifted(64 + 16);
  for (size_t length = 0; length <= 64; ++length) {
    const uint64_t want = Fingerprint64Bytewise(data.data(), length, kFingerprintInitial);
    for (size_t offset = 0; offset < 8; ++offset) {
      std::memcpy(shifted.data() + offset, data.data(), length);
      EXPECT_EQ(Fingerprint64OfBytes(shifted.data() + offset, length), want)
          << "length " << length << " offset " << offset;
    }
  }
}

TEST(FingerprintTest, CombineIsDeterministicAndOrderSensitive) {
  const uint64_t a = Fingerprint64OfCString("http://example.com/");
  const uint64_t b = Fingerprint64OfCString("content");
  EXPECT_EQ(Fingerprint64Combine(a, b), Fingerprint64Combine(a, b));
  EXPECT_NE(Fingerprint64Combine(a, b), Fingerprint64Combine(b, a));

  // Recompute by the definition: fingerprint of a then b (little-endian),
  // two 32-bit mixes, then every byte through the substitution table.
  uint8_t buffer[16];
  // Shifting fixes the little-endian order whatever the machine's own byte order is.
  for (int i = 0; i < 8; ++i) {
    buffer[i] = static_cast<uint8_t>(a >> (8 * i));
    buffer[8 + i] = static_cast<uint8_t>(b >> (8 * i));
  }
  const uint64_t f = Fingerprint64Bytewise(buffer, 16, kFingerprintInitial);
  const uint32_t lo = static_cast<uint32_t>(f), hi = static_cast<uint32_t>(f >> 32);
  // Both mixes rely on unsigned 32-bit wraparound, so they must not be widened to 64 bits.
  const uint32_t mixedLo = hi * 0xF4872E10u - lo * 0x00DF7B77u;
  const uint32_t mixedHi = hi * 0x0BF359A7u + lo * 0x402D619Bu;
  uint64_t want = 0;
  for (int k = 0; k < 4; ++k) {
    // The low mix fills bytes 0 to 3 and the high mix bytes 4 to 7. Each byte is widened before
    // its shift, which reaches 56 for the last one.
    want |= uint64_t{FingerprintSubstitution(static_cast<uint8_t>(mixedLo >> (8 * k)))} << (8 * k);
    want |= uint64_t{FingerprintSubstitution(static_cast<uint8_t>(mixedHi >> (8 * k)))} << (32 + 8 * k);
  }
  EXPECT_EQ(Fingerprint64Combine(a, b), want);
}

}  // namespace
}  // namespace Toveld
