/*
 * Runs file operations on a descriptor that may be closed between them and opened again on demand.
 * An operation that needs the descriptor makes a `Use`, which counts itself into `state_` and, on
 * finding the file closed, asks the DescriptorCache to reopen it and tries again. OpenLocked
 * checks that the path still names the file first opened, then publishes the descriptor and clears
 * the closed mark. After Close a new `Use` fails with EBADF.
 */
#include "runtime/NativeFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/DescriptorCache.h"

namespace Toveld {

NativeFile::NativeFile(const std::string& path, int32_t mode) : path_(path), mode_(mode) {
  // `state_` starts out marked closed, so this passing use makes the cache open the file.
  Use opened(*this);
}

NativeFile::~NativeFile() { Close(); }

NativeFile::Use::Use(NativeFile& file) : file_(file) {
  for (;;) {
    // One atomic step counts this use and reads the marks, so the file cannot be marked closed
    // unnoticed between the two.
    const uint32_t state = file_.state_.fetch_add(1, std::memory_order_acquire);
    if ((state & kClosed) == 0) {
      fd_ = file_.fd_.load(std::memory_order_relaxed);
      if (!file_.used_.load(std::memory_order_relaxed)) file_.used_.store(true, std::memory_order_relaxed);
      return;
    }
    file_.state_.fetch_sub(1, std::memory_order_relaxed);
    if ((state & kClosedForGood) != 0) {
      error_ = EBADF;
      return;
    }
    // After a successful reopening the loop starts over, because the descriptor may be closed
    // again before this thread has counted itself in.
    error_ = DescriptorCache::Instance().Reopen(file_);
    if (error_ != 0) return;
  }
}

NativeFile::Use::~Use() {
  // A failed use has already taken its count back; subtracting again would corrupt `state_`.
  if (fd_ >= 0) file_.state_.fetch_sub(1, std::memory_order_release);
}

int NativeFile::OpenLocked(DescriptorCache& cache) {
  int flags = O_CLOEXEC;
  if (mode_ == 0) {
    flags |= O_RDONLY;
  } else if (mode_ == 1) {
    // Truncating in place would pull the data from under anyone still reading
    // the old file of this name (and raise SIGBUS in their mappings).
    ::unlink(path_.c_str());
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    flags |= O_RDWR;
  }
  int fd;
  do {
    fd = cache.OpenLocked(path_, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  int error = fd < 0 ? errno : 0;
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) != 0) error = errno;
  if (error == 0 && identityKnown_.load(std::memory_order_relaxed) &&
      (st.st_dev != device_.load(std::memory_order_relaxed) || st.st_ino != inode_.load(std::memory_order_relaxed))) {
    // Another file took the name: this one's data are out of reach.
    error = ESTALE;
  }
  openError_.store(error, std::memory_order_relaxed);
  if (error != 0) {
    if (fd >= 0) ::close(fd);
    return error;
  }
  if (!identityKnown_.load(std::memory_order_relaxed)) {
    device_.store(st.st_dev, std::memory_order_relaxed);
    inode_.store(st.st_ino, std::memory_order_relaxed);
    identityKnown_.store(true, std::memory_order_release);
  }
  // Stored before the mark is cleared with release order, so that a use that finds the mark gone
  // also loads this descriptor.
  fd_.store(fd, std::memory_order_relaxed);
  if (Releasable()) cache.AdmitLocked(*this);
  // Clears the mark alone: uses that have just counted themselves in and are about to withdraw
  // must find their counts intact.
  state_.fetch_and(~kClosed, std::memory_order_release);
  return 0;
}

namespace {

// Largest single transfer; larger requests loop.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// Moves all `length` bytes with `transfer` (pread or pwrite), resuming after
// short transfers and interruptions; 0, or why the file will not take or
// give more.
template <typename Byte, typename Transfer>
int TransferAll(int fd, Byte* p, size_t length, uint64_t offset, Transfer transfer) {
  while (length > 0) {
    const ssize_t n = transfer(fd, p, std::min(length, kMaxTransfer), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Retrying here could loop forever at the end of the file. Reading 50 bytes at offset 80 of a
    // 100-byte file moves 20, then none, and answers kShortTransfer with those 20 in the buffer.
    if (n == 0) return NativeFile::kShortTransfer;
    p += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return 0;
}

}  // namespace

int NativeFile::Read(void* buffer, size_t length, uint64_t offset) {
  const Use use(*this);
  if (use.fd() < 0) return use.error();
  return TransferAll(use.fd(), static_cast<char*>(buffer), length, offset, ::pread);
}

int NativeFile::Write(const void* buffer, size_t length, uint64_t offset) {
  const Use use(*this);
  if (use.fd() < 0) return use.error();
  return TransferAll(use.fd(), static_cast<const char*>(buffer), length, offset, ::pwrite);
}

int NativeFile::Size(uint64_t& size) {
  const Use use(*this);
  if (use.fd() < 0) return use.error();
  struct stat st;
  if (::fstat(use.fd(), &st) != 0) return errno;
  size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int NativeFile::Flush() {
  const Use use(*this);
  if (use.fd() < 0) return use.error();
  return ::fsync(use.fd()) == 0 ? 0 : errno;
}

bool NativeFile::Identity(uint64_t& device, uint64_t& inode) const {
  if (!identityKnown_.load(std::memory_order_acquire)) return false;
  device = device_.load(std::memory_order_relaxed);
  inode = inode_.load(std::memory_order_relaxed);
  return true;
}

void* NativeFile::MapView(uint64_t offset, size_t length, bool writable, int& error) {
  error = 0;
  const Use use(*this);
  if (use.fd() < 0) {
    error = use.error();
    return nullptr;
  }
  // The mapping is shared, so writes through the view reach the file; a writable view of a mode 0
  // file fails with EACCES.
  void* view = ::mmap(nullptr, length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, use.fd(),
                      static_cast<off_t>(offset));
  if (view != MAP_FAILED) return view;
  error = errno;
  return nullptr;
}

void NativeFile::ReleaseDescriptor() { DescriptorCache::Instance().CloseIdle(*this); }

void NativeFile::Close() { DescriptorCache::Instance().Remove(*this); }

}  // namespace Toveld
