// FileDescriptor: one open descriptor of the system, closed when its owner
// goes. Movable, not copyable; an empty one holds -1.
//
// Thread-safety: none; one owner at a time.
#pragma once

#include <unistd.h>

#include <utility>

namespace Toveld {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes `fd` (may be -1: empty).
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  // Closes the descriptor, if any; the object is then empty.
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace Toveld
