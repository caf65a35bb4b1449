// NativeFile: one open file-system file under an `FSFile`, on a plain file
// descriptor.
//
// Transfers name their offset (pread/pwrite), so concurrent reads and writes
// at different offsets need no lock. A file whose open failed keeps an
// invalid descriptor: every later transfer reports failure, which the owner
// turns into its error. Not copyable; closing twice is harmless.
#pragma once

#include <cstdint>
#include <string>

namespace Toveld {

class NativeFile {
 public:
  // Opens `path` in the given mode (see File): 0 read-only, existing file;
  // 1 created empty for reading and writing, under a new inode so that
  // readers of a previous file of that name keep their data; otherwise read
  // and write, existing file.
  NativeFile(const std::string& path, int32_t mode);
  ~NativeFile() { Close(); }
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int32_t Mode() const { return mode_; }

  // True when all `length` bytes moved.
  bool Read(void* buffer, size_t length, uint64_t offset) const;
  bool Write(const void* buffer, size_t length, uint64_t offset) const;
  // False when the size cannot be read.
  bool Size(uint64_t& size) const;
  // fsync; false when the system reports failure.
  bool Flush() const;
  // The device and inode of the open file; false when unknown.
  bool Identity(uint64_t& device, uint64_t& inode) const;
  // Maps `length` bytes from `offset` (a multiple of the page size), for
  // writing when `writable`; null on failure.
  void* MapView(uint64_t offset, size_t length, bool writable) const;
  void Close();

 private:
  int fd_ = -1;
  int32_t mode_;
};

}  // namespace Toveld
