// FileMapping: a whole file mapped into memory, for parsers that read a file
// as one buffer.
//
// Thread-safety: none; one parse uses it. The view stays valid until Close
// or destruction.
#pragma once

#include <cstdint>

#include "runtime/Text.h"

namespace Toveld {

class FileMapping {
 public:
  FileMapping() = default;
  ~FileMapping() { Close(); }
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  // Maps the existing file at `path` (zero-terminated): read-only with a
  // hint that it is read at random, or for reading and writing (changes
  // reach the file). Throws std::system_error when the file cannot be
  // opened or mapped, an empty file included (the library has no message
  // catalogue of the server's errors). REQUIRES: nothing mapped yet.
  void Open(const WChar* path, bool readOnly);
  const char* Data() const { return static_cast<const char*>(view_); }
  char* MutableData() { return static_cast<char*>(view_); }
  uint64_t GetSize() const { return size_; }
  // Unmaps the view and closes the file; harmless when nothing is mapped.
  void Close();

 private:
  // Closes what is open and throws for the system error `error`.
  [[noreturn]] void Fail(int error);

  int fd_ = -1;
  void* view_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace Toveld
