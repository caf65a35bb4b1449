/*
 * Collects encoded bytes in a buffer and writes them to the file at explicit offsets.
 * `bufferStart_` is the file offset of the buffer's first byte, so buffered bytes must go out
 * before a direct write; both paths advance it only after `File::Write` returns. `Close` empties
 * the buffer and flushes the file, and the destructor calls it when the owner has not.
 */
#include "runtime/OutputStream.h"

#include <algorithm>
#include <cstring>

#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {

OutputStream::OutputStream(Ref<File> file, int32_t bufferSize)
    : buffer_(builtInBuffer_), bufferSize_(bufferSize > 0 ? bufferSize : kBuiltInBufferSize), file_(std::move(file)) {
  if (bufferSize_ != kBuiltInBufferSize) buffer_ = new uint8_t[static_cast<size_t>(bufferSize_)];
}

OutputStream::~OutputStream() {
  // Bytes buffered after a `Close` leave `closed_` true until they are flushed, so the position is
  // tested too.
  if (!closed_ || bufferPosition_ != 0) {
    try {
      Close();
    } catch (const ServerRuntimeError& e) {
      OutputToGeneralLog("Closing output file %ls failed (error %d): %ls", file_->GetName(), e.code, e.message);
    } catch (...) {
      OutputToGeneralLog("Closing output file %ls failed", file_->GetName());
    }
  }
  if (buffer_ != builtInBuffer_) delete[] buffer_;
}

void OutputStream::WriteDirect(const uint8_t* data, size_t count) {
  closed_ = false;
  for (size_t done = 0; done < count;) {
    // The length is passed as 32 bits, so larger data go out in pieces of at most 1 GB.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count - done, size_t{1} << 30));
    file_->Write(data + done, n, bufferStart_);
    bufferStart_ += n;
    done += n;
  }
}

void OutputStream::Flush() {
  if (bufferPosition_ == 0) return;
  closed_ = false;
  file_->Write(buffer_, static_cast<uint32_t>(bufferPosition_), bufferStart_);
  bufferStart_ += static_cast<uint64_t>(bufferPosition_);
  bufferPosition_ = 0;
}

void OutputStream::WriteBytes(const void* data, size_t count) {
  if (count == 0) return;
  const uint8_t* from = static_cast<const uint8_t*>(data);
  const size_t size = static_cast<size_t>(bufferSize_);
  if (static_cast<size_t>(bufferPosition_) + count >= 2 * size) {
    Flush();
    WriteDirect(from, count);
    return;
  }
  // Fewer than two buffers of data remain here, so one flush is enough. With size 1024, position
  // 1000 and 100 bytes, 24 fill the buffer and 76 start the next.
  const size_t first = std::min(count, size - static_cast<size_t>(bufferPosition_));
  std::memcpy(buffer_ + bufferPosition_, from, first);
  bufferPosition_ += static_cast<int32_t>(first);
  if (bufferPosition_ == bufferSize_) Flush();
  if (first == count) return;
  std::memcpy(buffer_, from + first, count - first);
  bufferPosition_ = static_cast<int32_t>(count - first);
}

void OutputStream::WriteString(WStringView s) {
  char bytes[4];
  for (WChar c : s) {
    if (c == 0) break;
    if (c < 0x80) {
      WriteByte(static_cast<uint8_t>(c));
    } else {
      WriteBytes(bytes, EncodeUtf8(c, bytes));
    }
  }
  WriteByte(0);
}

uint64_t OutputStream::Length() {
  Flush();
  return file_->Length();
}

void OutputStream::Close() {
  Flush();
  file_->Flush();
  // Set last, so that after a failed first `Close` the destructor tries again.
  closed_ = true;
}

}  // namespace Toveld
