#include "runtime/NativeFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Toveld {

NativeFile::NativeFile(const std::string& path, int32_t mode) : mode_(mode) {
  int flags = O_CLOEXEC;
  if (mode == 0) {
    flags |= O_RDONLY;
  } else if (mode == 1) {
    // Truncating in place would pull the data from under anyone still reading
    // the old file of this name (and raise SIGBUS in their mappings).
    ::unlink(path.c_str());
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    flags |= O_RDWR;
  }
  do {
    fd_ = ::open(path.c_str(), flags, 0666);
  } while (fd_ < 0 && errno == EINTR);
}

namespace {

// Largest single transfer; larger requests loop.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// Moves all `length` bytes with `transfer` (pread or pwrite), resuming after
// short transfers and interruptions; false when the file will not take or
// give more.
template <typename Byte, typename Transfer>
bool TransferAll(int fd, Byte* p, size_t length, uint64_t offset, Transfer transfer) {
  if (fd < 0) return false;
  while (length > 0) {
    const ssize_t n = transfer(fd, p, std::min(length, kMaxTransfer), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

bool NativeFile::Read(void* buffer, size_t length, uint64_t offset) const {
  return TransferAll(fd_, static_cast<char*>(buffer), length, offset, ::pread);
}

bool NativeFile::Write(const void* buffer, size_t length, uint64_t offset) const {
  return TransferAll(fd_, static_cast<const char*>(buffer), length, offset, ::pwrite);
}

bool NativeFile::Size(uint64_t& size) const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool NativeFile::Flush() const { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool NativeFile::Identity(uint64_t& device, uint64_t& inode) const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

void* NativeFile::MapView(uint64_t offset, size_t length, bool writable) const {
  if (fd_ < 0 || length == 0) return nullptr;
  void* view = ::mmap(nullptr, length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_,
                      static_cast<off_t>(offset));
  return view == MAP_FAILED ? nullptr : view;
}

void NativeFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace Toveld
