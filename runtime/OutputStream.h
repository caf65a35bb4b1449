// OutputStream: buffered writing of the shared encodings of every binary
// file (see InputStream.h for the byte forms).
//
// One thread writes a stream at a time. Its `File` may be shared: every
// write names its offset. Bytes reach the file when the buffer is full, on
// `Flush`, `Length` and `Close`; a large `WriteBytes` goes straight to the
// file.
//
// Callers whose data matter call `Close` themselves, so that a failure
// (disk full: 14) reaches them. The destructor closes a stream that was not
// closed since its last write, but can only log a failure to the general
// log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/File.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class OutputStream : public Referable<int> {
 public:
  static constexpr int32_t kBuiltInBufferSize = 1024;

  // A stream writing `file` from offset 0 through a buffer of `bufferSize`
  // bytes (> 0).
  explicit OutputStream(Ref<File> file, int32_t bufferSize = kBuiltInBufferSize);
  ~OutputStream() override;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void WriteByte(uint8_t b) {
    if (bufferPosition_ >= bufferSize_) [[unlikely]]
      Flush();
    buffer_[bufferPosition_++] = b;
  }
  void WriteShort(uint16_t v) {
    WriteByte(static_cast<uint8_t>(v >> 8));
    WriteByte(static_cast<uint8_t>(v));
  }
  void WriteInt(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    WriteByte(static_cast<uint8_t>(u >> 24));
    WriteByte(static_cast<uint8_t>(u >> 16));
    WriteByte(static_cast<uint8_t>(u >> 8));
    WriteByte(static_cast<uint8_t>(u));
  }
  void WriteLong(int64_t v) {
    WriteInt(static_cast<int32_t>(static_cast<uint64_t>(v) >> 32));
    WriteInt(static_cast<int32_t>(static_cast<uint64_t>(v)));
  }
  void WriteVInt(uint32_t v) {
    if (bufferSize_ - bufferPosition_ >= 5) [[likely]] {
      uint8_t* p = buffer_ + bufferPosition_;
      uint8_t* const start = p;
      while (v > 0x7F) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
      }
      *p++ = static_cast<uint8_t>(v);
      bufferPosition_ += static_cast<int32_t>(p - start);
      return;
    }
    while (v > 0x7F) {
      WriteByte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    WriteByte(static_cast<uint8_t>(v));
  }
  void WriteVLong(uint64_t v) {
    while (v > 0x7F) {
      WriteByte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    WriteByte(static_cast<uint8_t>(v));
  }
  // When the buffered bytes and `count` reach twice the buffer size, flushes
  // and writes `count` straight to the file; otherwise fills the buffer,
  // flushing it when full.
  void WriteBytes(const void* data, size_t count);
  // Writes the units of `s` up to its end or its first 0 unit (a 0 cannot be
  // stored), then a 0 byte.
  void WriteString(WStringView s);

  // Writes the buffered bytes to the file. Raises 14 on failure; the bytes
  // then stay buffered.
  void Flush();
  // The offset at which the next byte will be written; flushes nothing.
  uint64_t Position() const { return bufferStart_ + static_cast<uint64_t>(bufferPosition_); }
  // Flushes, then the file's length.
  uint64_t Length();
  // Flushes, then makes the file's data durable (File::Flush; over a
  // compound file's sub-file the container is synced when its writer
  // closes). Raises 14 when either fails.
  void Close();

 private:
  // Writes `count` bytes straight to the file at `bufferStart_`.
  void WriteDirect(const uint8_t* data, size_t count);

  uint8_t* buffer_;
  int32_t bufferPosition_ = 0;
  int32_t bufferSize_;
  uint64_t bufferStart_ = 0;
  // True from a successful Close until the next bytes reach the file.
  bool closed_ = false;
  Ref<File> file_;
  uint8_t builtInBuffer_[kBuiltInBufferSize];
};

}  // namespace Toveld
