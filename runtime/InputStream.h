// InputStream: buffered reading of the shared encodings of every binary file.
//
// Encodings (fixed-width numbers most significant byte first):
//   Byte 1 byte; Int 4 bytes; VInt 1-5 bytes and VLong 1-10 bytes: 7-bit
//   groups, least significant first, 0x80 set on every byte but the last;
//   String: the UTF-8 form of each 16-bit unit (1 to 3 bytes; a surrogate
//   pair is two 3-byte sequences), then a 0 byte; ByteString: VInt byte
//   count, then the bytes; legacy wide string: VInt unit count, then the
//   units as little-endian byte pairs.
//
// Streams are pooled (`InputStreamPool`) and counted without locking: a
// stream belongs to one thread at a time, while its `File` may be shared
// (every file read names its offset). Make one with `InputStream::Open` or
// the directory's `OpenInput`; the last `Ref` destroys it and returns its
// memory to the pool.
//
// A file that does not change while it is read (a segment's file) may be
// opened once with `OpenMapped` and read through clones: every clone shares
// the file, its length and its mapping, keeps a position of its own, and
// reads without asking the file for anything (no system call).
//
// Reading past the end of the file raises 15 (the file's name), and so does
// a count of more items than the rest of the file can hold (ReadCount); the
// stream's position is then undefined and the caller drops it. Errors of the
// file itself (13) pass through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/File.h"
#include "runtime/MemoryPool.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class InputStream {
 public:
  static constexpr int32_t kBuiltInBufferSize = 1024;

  // A pooled stream over `file` with a buffer of `bufferSize` bytes (> 0),
  // standing at offset 0. Reads the file's length once, here. Throws
  // std::bad_alloc when the pool is exhausted.
  static Ref<InputStream> Open(Ref<File> file, int32_t bufferSize = kBuiltInBufferSize);
  // A pooled stream over the whole of `file` mapped (read once, here: its
  // length, then its mapping), standing at offset 0. A file that maps to
  // nothing (an empty one, a window of a compound file) is read through the
  // built-in buffer instead. Raises what `File::Length` and `File::Map`
  // raise. REQUIRES: the file's length does not change while it is mapped.
  static Ref<InputStream> OpenMapped(Ref<File> file);

  // A new pooled stream over the same file, standing at this one's position,
  // sharing its length and its mapping (a buffer of its own otherwise). It
  // only reads this stream's fields, so threads may clone one stream that
  // none of them reads from.
  Ref<InputStream> Clone() const;

  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  uint8_t ReadByte() {
    if (bufferPosition_ >= bufferLength_) [[unlikely]]
      Refill();
    return buffer_[bufferPosition_++];
  }

  int32_t ReadInt() {
    uint32_t v = static_cast<uint32_t>(ReadByte()) << 24;
    v |= static_cast<uint32_t>(ReadByte()) << 16;
    v |= static_cast<uint32_t>(ReadByte()) << 8;
    v |= ReadByte();
    return static_cast<int32_t>(v);
  }

  uint32_t ReadVInt() {
    if (bufferLength_ - bufferPosition_ >= 5) [[likely]] {
      // The whole encoding is in the buffer: no refill check per byte. The
      // five groups do not overlap, so or-ing equals adding.
      const uint8_t* p = buffer_ + bufferPosition_;
      uint32_t v = 0;
      for (int i = 0; i < 5; ++i) {
        const uint32_t b = p[i];
        v |= (b & 0x7F) << (7 * i);
        if (b < 0x80) {
          bufferPosition_ += i + 1;
          return v;
        }
      }
      bufferPosition_ += 5;
      return ReadVIntTail(v, 35);
    }
    return ReadVIntTail(0, 0);
  }

  uint64_t ReadVLong();
  // A count of the items that follow, read as a VInt, each item at least
  // `minimumBytes` (> 0) bytes long: raises 15 (the file's name) unless
  // that many fit in what is left of the file. Every count read from a
  // file goes through this (or CheckCount) before anything is sized by it,
  // so that a damaged file costs no more than its own size.
  uint32_t ReadCount(uint32_t minimumBytes) {
    const uint32_t count = ReadVInt();
    CheckCount(count, minimumBytes);
    return count;
  }
  // The same check for a count read in another encoding.
  void CheckCount(uint64_t count, uint64_t minimumBytes) const {
    if (count > Remaining() / minimumBytes) [[unlikely]]
      ThrowEndOfFile();
  }
  // Copies the next `count` bytes. A request at least as large as the buffer
  // goes straight to the file.
  void ReadBytes(void* buffer, size_t count);
  void ReadByteString(std::string& out);
  // Reads a String. Unlike the general UTF-8 decoder it has no paragraph
  // rule (two line feeds stay two units), and a continuation byte that is
  // not of the form 10xxxxxx ends the string: that byte is consumed, no unit
  // is appended for it, and the rest of the string stays unread.
  void ReadString(WString& out);
  // The next read starts at `position`; inside the current buffer only the
  // buffer position moves.
  void Seek(uint64_t position);
  // The offset of the next byte to be read.
  uint64_t Position() const { return bufferStart_ + static_cast<uint64_t>(bufferPosition_); }
  // The file's length, as read when the stream was opened.
  uint64_t Length() const { return length_; }
  // The bytes left from the current position to the end (0 past the end).
  uint64_t Remaining() const { return length_ > Position() ? length_ - Position() : 0; }
  // The name of the file read (for error messages).
  WString FileName() const { return file_->GetName(); }

 private:
  friend void RefAddReference(InputStream* stream) { ++stream->refs_; }
  friend void RefDropReference(InputStream* stream);

  InputStream(Ref<File> file, int32_t bufferSize, uint64_t length, Ref<MappedFile> mapping);
  ~InputStream();

  static Ref<InputStream> Make(Ref<File> file, int32_t bufferSize, uint64_t length, Ref<MappedFile> mapping);
  // Loads the buffer from the current position (in a mapped stream, points
  // it at the mapped bytes from there); raises 15 at the end.
  void Refill();
  // Continues a VInt whose groups so far sum to `value`, the next group
  // going to bit `shift` (taken modulo 32).
  uint32_t ReadVIntTail(uint32_t value, uint32_t shift);
  [[noreturn]] void ThrowEndOfFile() const;

  // The fields of the hot path first.
  uint8_t* buffer_;
  int32_t bufferPosition_ = 0;
  int32_t bufferLength_ = 0;
  int32_t bufferSize_;
  int32_t refs_ = 0;
  uint64_t bufferStart_ = 0;
  uint64_t length_;
  Ref<File> file_;
  // The whole file when mapped: `buffer_` then points into it.
  Ref<MappedFile> mapping_;
  uint8_t* mapped_ = nullptr;
  uint8_t builtInBuffer_[kBuiltInBufferSize];
};

// The pool of every input stream. It lives until the process ends.
MemoryPool<InputStream, 1024>& InputStreamPool();

// A legacy wide string when `legacy`, a String otherwise.
void ReadWideString(InputStream& stream, WString& out, bool legacy);

}  // namespace Toveld
