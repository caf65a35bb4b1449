/*
 * Serves sequential decoding from a window of the file, held either in a private buffer or
 * directly in a shared mapping. The current offset is always bufferStart_ + bufferPosition_, so
 * emptying the window and setting bufferStart_ is enough to move, and the next byte read loads it
 * through Refill. Larger decoders build on ReadByte and ReadBytes, and counts are checked against
 * the rest of the file before memory is sized by them.
 */
#include "runtime/InputStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

MemoryPool<InputStream, 1024>& InputStreamPool() {
  // Never deleted, so a stream released during static destruction still has a pool to return to.
  static auto* pool = new MemoryPool<InputStream, 1024>;
  return *pool;
}

namespace {

// The most bytes a mapped stream shows as its buffer at once (the buffer's
// positions are 32-bit).
constexpr uint64_t kMappedWindow = uint64_t{1} << 30;

}  // namespace

Ref<InputStream> InputStream::Make(Ref<File> file, int32_t bufferSize, uint64_t length, Ref<MappedFile> mapping) {
  void* slot = InputStreamPool().Allocate();
  if (slot == nullptr) throw std::bad_alloc();
  // Allocating a large buffer in the constructor can throw; the slot then goes back to the pool,
  // as no destructor will run for it.
  try {
    return Ref<InputStream>(new (slot) InputStream(std::move(file), bufferSize, length, std::move(mapping)));
  } catch (...) {
    InputStreamPool().Free(slot);
    throw;
  }
}

Ref<InputStream> InputStream::Open(Ref<File> file, int32_t bufferSize) {
  // Taken before `file` is moved from in the next call.
  const uint64_t length = file->Length();
  return Make(std::move(file), bufferSize, length, nullptr);
}

Ref<InputStream> InputStream::OpenMapped(Ref<File> file) {
  const uint64_t length = file->Length();
  Ref<MappedFile> mapping = length == 0 ? nullptr : file->Map(0, length);
  return Make(std::move(file), kBuiltInBufferSize, length, std::move(mapping));
}

Ref<InputStream> InputStream::Clone() const {
  Ref<InputStream> clone = Make(file_, bufferSize_, length_, mapping_);
  // The clone's window is empty, so this alone sets its position; its first read refills from
  // there.
  clone->bufferStart_ = Position();
  return clone;
}

void RefDropReference(InputStream* stream) {
  // The count is a plain integer, so references to one stream must not be added or dropped on two
  // threads at once.
  if (--stream->refs_ == 0) {
    stream->~InputStream();
    InputStreamPool().Free(stream);
  }
}

InputStream::InputStream(Ref<File> file, int32_t bufferSize, uint64_t length, Ref<MappedFile> mapping)
    : buffer_(builtInBuffer_),
      bufferSize_(bufferSize > 0 ? bufferSize : kBuiltInBufferSize),
      length_(length),
      file_(std::move(file)),
      mapping_(std::move(mapping)) {
  // A mapped stream has no window yet: buffer_ stays on the built-in array with length 0 until the
  // first Refill points it into the mapping.
  if (mapping_) {
    mapped_ = mapping_->Data();
  } else if (bufferSize_ != kBuiltInBufferSize) {
    buffer_ = new uint8_t[static_cast<size_t>(bufferSize_)];
  }
}

InputStream::~InputStream() {
  // In a mapped stream buffer_ may point into the mapping, which the Ref releases.
  if (!mapped_ && buffer_ != builtInBuffer_) delete[] buffer_;
}

void InputStream::ThrowEndOfFile() const { throw ServerRuntimeError(kErrorCorruptFile, file_->GetName()); }

void InputStream::Refill() {
  const uint64_t start = Position();
  // A position at or past the end (after a seek beyond it) has nothing left.
  if (start >= length_) ThrowEndOfFile();
  if (mapped_) {
    buffer_ = mapped_ + start;
    bufferStart_ = start;
    bufferPosition_ = 0;
    // Files above 1 GiB are shown window by window; the cap keeps the length within int32_t.
    bufferLength_ = static_cast<int32_t>(std::min(kMappedWindow, length_ - start));
    return;
  }
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(bufferSize_), length_ - start));
  file_->Read(buffer_, n, start);
  bufferStart_ = start;
  bufferPosition_ = 0;
  bufferLength_ = static_cast<int32_t>(n);
}

// The bytes AC 02 give 0x2C + (2 << 7) = 300.
uint32_t InputStream::ReadVIntTail(uint32_t value, uint32_t shift) {
  for (;;) {
    const uint32_t b = ReadByte();
    value += (b & 0x7F) << (shift & 31);
    if (b < 0x80) return value;
    shift += 7;
  }
}

uint64_t InputStream::ReadVLong() {
  uint64_t value = 0;
  for (uint32_t shift = 0;; shift += 7) {
    const uint64_t b = ReadByte();
    // Groups from bit 64 on are consumed but dropped, since shifting a 64-bit value that far is
    // undefined.
    if (shift < 64) value += (b & 0x7F) << shift;
    if (b < 0x80) return value;
  }
}

void InputStream::ReadBytes(void* buffer, size_t count) {
  if (count == 0) return;
  uint8_t* to = static_cast<uint8_t*>(buffer);
  const uint64_t position = Position();
  // Comparing with the difference avoids overflow in position + count; the first test keeps the
  // subtraction from wrapping.
  if (position > length_ || count > length_ - position) ThrowEndOfFile();
  if (mapped_) {
    std::memcpy(to, mapped_ + position, count);
    // Within the window this only moves the index; past it the window is emptied and the next read
    // points it anew.
    Seek(position + count);
    return;
  }
  // Bytes already buffered are read again from the file, so the whole request starts at
  // `position`. The window is left empty just behind the data.
  if (count >= static_cast<size_t>(bufferSize_)) {
    for (size_t done = 0; done < count;) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count - done, size_t{1} << 30));
      file_->Read(to + done, n, position + done);
      done += n;
    }
    bufferStart_ = position + count;
    bufferPosition_ = 0;
    bufferLength_ = 0;
    return;
  }
  // With 100 bytes buffered and 300 wanted, 100 are copied, the buffer is refilled, and the other
  // 200 come from its start.
  const size_t available = static_cast<size_t>(bufferLength_ - bufferPosition_);
  const size_t first = std::min(available, count);
  std::memcpy(to, buffer_ + bufferPosition_, first);
  bufferPosition_ += static_cast<int32_t>(first);
  if (first == count) return;
  Refill();
  // The end-of-file check above guarantees the refill holds the rest.
  const size_t rest = count - first;
  std::memcpy(to + first, buffer_, rest);
  bufferPosition_ = static_cast<int32_t>(rest);
}

void InputStream::ReadByteString(std::string& out) {
  const uint32_t n = ReadCount(1);
  out.clear();
  if (n == 0) return;
  out.resize(n);
  ReadBytes(out.data(), n);
}

// E2 82 AC gives (2 << 12) | (2 << 6) | 0x2C = 0x20AC. A lead byte of 0x80 or more that is not
// 110xxxxx is taken as the start of three bytes.
void InputStream::ReadString(WString& out) {
  out.clear();
  out.reserve(20);
  for (;;) {
    const uint32_t b = ReadByte();
    if (b == 0) return;
    if (b < 0x80) {
      out.push_back(static_cast<WChar>(b));
      continue;
    }
    uint32_t unit;
    const uint32_t c1 = ReadByte();
    if ((c1 & 0xC0) != 0x80) return;
    if ((b & 0xE0) == 0xC0) {
      unit = ((b & 0x1F) << 6) | (c1 & 0x3F);
    } else {
      const uint32_t c2 = ReadByte();
      if ((c2 & 0xC0) != 0x80) return;
      unit = ((b & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
    }
    out.push_back(static_cast<WChar>(unit));
  }
}

// Accepts offsets beyond the end; the error comes with the next read.
void InputStream::Seek(uint64_t position) {
  if (position >= bufferStart_ && position - bufferStart_ < static_cast<uint64_t>(bufferLength_)) {
    bufferPosition_ = static_cast<int32_t>(position - bufferStart_);
    return;
  }
  bufferStart_ = position;
  bufferPosition_ = 0;
  bufferLength_ = 0;
}

void ReadWideString(InputStream& stream, WString& out, bool legacy) {
  if (!legacy) {
    stream.ReadString(out);
    return;
  }
  const uint32_t n = stream.ReadCount(2);
  out.clear();
  out.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Read in a statement of its own, because the operands of | have no fixed order: AC 20 must
    // give 0x20AC.
    const uint32_t low = stream.ReadByte();
    out.push_back(static_cast<WChar>(low | (static_cast<uint32_t>(stream.ReadByte()) << 8)));
  }
}

}  // namespace Toveld
