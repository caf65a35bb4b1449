// LittleEndian: the raw machine-order numbers of the mapped index tables.
//
// The stream encodings (Int, Long, Short) are most significant byte first,
// but the tables that readers map into memory ("sort_data", "context",
// ".dim", ".dmm", the fingerprint tables) and the bitmap words of ".del"
// store each number as its little-endian image. Every such number goes
// through these helpers, never through WriteInt/WriteLong, so the files are
// the same on every host. Reads never assume alignment.
#pragma once

#include <cstdint>

#include "runtime/OutputStream.h"

namespace Toveld {

inline void PutLE32(uint8_t* to, uint32_t v) {
  to[0] = static_cast<uint8_t>(v);
  to[1] = static_cast<uint8_t>(v >> 8);
  to[2] = static_cast<uint8_t>(v >> 16);
  to[3] = static_cast<uint8_t>(v >> 24);
}

inline void PutLE64(uint8_t* to, uint64_t v) {
  PutLE32(to, static_cast<uint32_t>(v));
  PutLE32(to + 4, static_cast<uint32_t>(v >> 32));
}

inline uint32_t GetLE32(const uint8_t* from) {
  return static_cast<uint32_t>(from[0]) | (static_cast<uint32_t>(from[1]) << 8) |
         (static_cast<uint32_t>(from[2]) << 16) | (static_cast<uint32_t>(from[3]) << 24);
}

inline uint64_t GetLE64(const uint8_t* from) {
  return static_cast<uint64_t>(GetLE32(from)) | (static_cast<uint64_t>(GetLE32(from + 4)) << 32);
}

inline int32_t GetLE32Signed(const uint8_t* from) { return static_cast<int32_t>(GetLE32(from)); }

inline void WriteLE32(OutputStream& out, uint32_t v) {
  uint8_t bytes[4];
  PutLE32(bytes, v);
  out.WriteBytes(bytes, sizeof bytes);
}

inline void WriteLE64(OutputStream& out, uint64_t v) {
  uint8_t bytes[8];
  PutLE64(bytes, v);
  out.WriteBytes(bytes, sizeof bytes);
}

}  // namespace Toveld
