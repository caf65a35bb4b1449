#include "runtime/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace Toveld {

FileLock::FileLock(const std::string& path, int operation, mode_t mode) {
  // Not inherited: a child that outlived the process would hold the lock.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, mode);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  while (::flock(fd_, operation) != 0) {
    if (errno != EINTR) {
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace Toveld
