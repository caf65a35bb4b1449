/*
 * Stores a file's bytes in fixed-size pool blocks and offers views of them. Writes go through
 * `ForEachPiece`, which splits a range at block borders and adds blocks on demand, while `Read`
 * walks existing blocks only. `length_`, not the block count, marks the end of the valid bytes,
 * and both reads and views are checked against it.
 */
#include "runtime/RAMFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/ErrorCodes.h"
#include "runtime/InputStream.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

MemoryPool<char[kRAMBlockSize], 1024>& RAMBlockPool() {
  static auto* pool = new MemoryPool<char[kRAMBlockSize], 1024>;
  return *pool;
}

RAMFileData::~RAMFileData() {
  for (char* block : blocks_) RAMBlockPool().Free(block);
}

// Offset 1000 with length 100 gives two pieces: 24 bytes at position 1000 of block 0, then 76 at
// the start of block 1.
template <typename Step>
void RAMFileData::ForEachPiece(uint64_t offset, size_t length, Step step) {
  size_t block = static_cast<size_t>(offset / kRAMBlockSize);
  size_t position = static_cast<size_t>(offset % kRAMBlockSize);
  while (length > 0) {
    while (block >= blocks_.size()) {
      void* fresh = RAMBlockPool().Allocate();
      if (fresh == nullptr) throw std::bad_alloc();
      try {
        blocks_.push_back(static_cast<char*>(fresh));
      } catch (...) {
        // The block is not in `blocks_` yet, so the destructor would not return it.
        RAMBlockPool().Free(fresh);
        throw;
      }
    }
    const size_t n = std::min(kRAMBlockSize - position, length);
    step(blocks_[block] + position, n);
    length -= n;
    ++block;
    position = 0;
  }
}

void RAMFileData::Write(const void* buffer, size_t length, uint64_t offset) {
  if (length == 0) return;
  // Pool blocks come back with old data in them: a gap left by a write past
  // the end must not show it.
  if (offset > length_) {
    // With 100 bytes stored and a write at 3000, this clears 2900 bytes in pieces of 924, 1024 and
    // 952.
    ForEachPiece(length_, static_cast<size_t>(offset - length_), [](char* p, size_t n) { std::memset(p, 0, n); });
  }
  const char* from = static_cast<const char*>(buffer);
  ForEachPiece(offset, length, [&from](char* p, size_t n) {
    std::memcpy(p, from, n);
    from += n;
  });
  // Raised only after all pieces are copied: if a block cannot be had, the old length stands.
  length_ = std::max<uint64_t>(length_, offset + length);
  modified_ = std::time(nullptr);
}

void RAMFileData::Read(void* buffer, uint32_t length, uint64_t offset) const {
  // Testing `offset` first keeps the subtraction from wrapping, and `offset + length` is never
  // formed, so it cannot overflow.
  if (offset > length_ || length > length_ - offset) throw ServerRuntimeError(kErrorReadBytes, length, offset, u"<RAM File>");
  char* to = static_cast<char*>(buffer);
  size_t block = static_cast<size_t>(offset / kRAMBlockSize);
  size_t position = static_cast<size_t>(offset % kRAMBlockSize);
  size_t left = length;
  while (left > 0) {
    const size_t n = std::min(kRAMBlockSize - position, left);
    std::memcpy(to, blocks_[block] + position, n);
    to += n;
    left -= n;
    ++block;
    position = 0;
  }
}

Ref<MappedFile> RAMFile::Map(uint64_t offset, uint64_t length) { return MakeRef<MappedRAMFile>(*this, offset, length); }

MappedRAMFile::MappedRAMFile(RAMFile& file, uint64_t offset, uint64_t length) {
  const Ref<RAMFileData>& data = file.Data();
  // The whole length is taken whatever the offset, so length 0 with an offset above 0 is refused
  // below.
  if (length == 0) length = data->Length();
  if (offset > data->Length() || length > data->Length() - offset) {
    throw ServerRuntimeError(kErrorReadBytes, length, offset, u"<RAM File>");
  }
  // Only a single block is sure to be contiguous. Changes made through this view reach the file;
  // those made in a copy do not.
  if (data->BlockCount() == 1) {
    source_ = data;
    data_ = reinterpret_cast<uint8_t*>(data->Block(0)) + offset;
    return;
  }
  owned_ = true;
  data_ = new uint8_t[length + 1];
  try {
    // The caller must already hold a `Ref` to `file`; otherwise dropping this temporary reference
    // would delete it.
    Ref<InputStream> in = InputStream::Open(Ref<File>(&file), 1024);
    in->Seek(offset);
    in->ReadBytes(data_, length);
  } catch (...) {
    // A constructor that throws never gets its destructor run, so the buffer is freed here.
    delete[] data_;
    throw;
  }
}

MappedRAMFile::~MappedRAMFile() {
  if (owned_) delete[] data_;
}

}  // namespace Toveld
