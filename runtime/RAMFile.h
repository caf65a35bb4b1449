// RAMFile: a `File` held in memory as 1 KB blocks from the process-wide
// block pool, and its mapped views.
//
// The bytes of a memory file live in a `RAMFileData` that its `RAMDirectory`
// owns by name. Files and views opened on it hold counted references too, so
// deleting or overwriting a name while it is open never frees memory under a
// reader: the data go back to the pool when the last holder lets go.
//
// A memory file has no lock: it is written by one thread before any reader
// opens it (a partition's in-memory segment is complete when it is read).
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "runtime/File.h"
#include "runtime/MemoryPool.h"

namespace Toveld {

constexpr size_t kRAMBlockSize = 1024;

// The pool of the blocks of every memory file (chunks of 1 MB). It lives
// until the process ends, so that no static object can outlive it.
MemoryPool<char[kRAMBlockSize], 1024>& RAMBlockPool();

class RAMFileData : public Referable<AtomicCounter> {
 public:
  RAMFileData() : modified_(std::time(nullptr)) {}
  // Returns every block to the pool.
  ~RAMFileData() override;
  RAMFileData(const RAMFileData&) = delete;
  RAMFileData& operator=(const RAMFileData&) = delete;

  // Writes `length` bytes at `offset`, appending blocks as needed. Bytes
  // skipped by a write past the end read as zeros. A write of 0 bytes
  // changes nothing, not even the modification time. Throws std::bad_alloc
  // when the pool cannot supply a block.
  void Write(const void* buffer, size_t length, uint64_t offset);
  // Copies `length` bytes from `offset`; raises 13 (length, offset,
  // "<RAM File>") when they run past the end.
  void Read(void* buffer, uint32_t length, uint64_t offset) const;

  uint64_t Length() const { return length_; }
  time_t Modified() const { return modified_; }
  size_t BlockCount() const { return blocks_.size(); }
  char* Block(size_t i) const { return blocks_[i]; }

 private:
  // Calls `step(block pointer, bytes)` for each piece of [offset, offset +
  // length), appending blocks as needed.
  template <typename Step>
  void ForEachPiece(uint64_t offset, size_t length, Step step);

  std::vector<char*> blocks_;
  uint64_t length_ = 0;
  time_t modified_;
};

class RAMFile : public File {
 public:
  RAMFile(Ref<RAMFileData> data, WString name, int32_t mode) : File(std::move(name), mode), data_(std::move(data)) {}

  void Read(void* buffer, uint32_t length, uint64_t offset) override { data_->Read(buffer, length, offset); }
  void Write(const void* buffer, uint32_t length, uint64_t offset) override { data_->Write(buffer, length, offset); }
  uint64_t Length() override { return data_->Length(); }
  time_t ModificationTime() override { return data_->Modified(); }
  // A `MappedRAMFile`.
  Ref<MappedFile> Map(uint64_t offset, uint64_t length) override;

  const Ref<RAMFileData>& Data() const { return data_; }

 private:
  Ref<RAMFileData> data_;
};

// A view of a memory file. A file of exactly one block is viewed in place;
// any other is copied into a buffer of its own.
class MappedRAMFile : public MappedFile {
 public:
  // `length` 0 means the whole file. Raises 13 (length, offset, "<RAM File>")
  // when the range runs past the end of the file.
  MappedRAMFile(RAMFile& file, uint64_t offset, uint64_t length);
  ~MappedRAMFile() override;

  uint8_t* Data() const override { return data_; }
  bool Owned() const { return owned_; }

 private:
  Ref<RAMFileData> source_;  // keeps an in-place view's block alive
  bool owned_ = false;
  uint8_t* data_ = nullptr;
};

}  // namespace Toveld
