// FileContents: the bytes of a whole file in memory, for parsers that read
// a file as one buffer.
//
// A file is read with as few calls as its size allows: it is opened, its
// size taken from the open file's status, and all of it read into one
// buffer of that size with one read (more only when the system hands out
// less at a time); nothing is mapped, so that parses on several threads at
// once neither fault pages in one at a time nor make every other thread of
// the process wait while a mapping goes.
//
// Thread-safety: none; one parse uses it.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Text.h"

namespace Toveld {

class FileContents {
 public:
  // Reads the existing file at `path` (zero-terminated), at most its first
  // `limit` bytes. Throws std::system_error when the file cannot be opened
  // or read and when it is empty (the library has no message catalogue of
  // the server's errors).
  FileContents(const WChar* path, uint64_t limit);
  FileContents(const FileContents&) = delete;
  FileContents& operator=(const FileContents&) = delete;

  const char* Data() const { return data_.get(); }
  // The bytes read: the size the file had when it was opened (at most the
  // limit), or less when it shrank meanwhile.
  uint64_t GetSize() const { return size_; }
  // The file's size when it was opened.
  uint64_t GetFileSize() const { return fileSize_; }
  // Whether the file held more than the limit.
  bool IsCut() const { return cut_; }

 private:
  std::unique_ptr<char[]> data_;
  uint64_t size_ = 0;
  uint64_t fileSize_ = 0;
  bool cut_ = false;
};

}  // namespace Toveld
