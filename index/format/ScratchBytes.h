// ScratchBytes: an in-memory byte buffer with the stream encodings, for
// pieces of a file that must be complete before their length is written
// (a skip block of postings, the entries of a stored-words record).
//
// Owned by one writer; `Clear` keeps the capacity so a writer reuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/OutputStream.h"

namespace Toveld {

class ScratchBytes {
 public:
  void Clear() { bytes_.clear(); }
  size_t Size() const { return bytes_.size(); }
  const uint8_t* Data() const { return bytes_.data(); }

  void AppendByte(uint8_t b) { bytes_.push_back(b); }
  void AppendBytes(const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
  }
  void AppendVInt(uint32_t v) {
    while (v > 0x7F) {
      bytes_.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    bytes_.push_back(static_cast<uint8_t>(v));
  }
  void AppendZeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

  void WriteTo(OutputStream& out) const { out.WriteBytes(bytes_.data(), bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace Toveld
