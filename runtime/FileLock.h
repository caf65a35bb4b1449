// FileLock: an advisory lock (flock) on a file, held while the object lives.
//
// The file is opened, and made with `mode` when missing, for reading only,
// so a lock can be taken on a file the process may not write. The lock
// belongs to this object's open file: another FileLock on the same file
// conflicts with it even in the same process, and the kernel drops it when
// the object is destroyed or the process ends, however it ends. The file
// itself stays. Not copyable; not for sharing between threads.
#pragma once

#include <sys/types.h>

#include <string>

namespace Toveld {

class FileLock {
 public:
  // Takes `operation` (LOCK_SH or LOCK_EX, with LOCK_NB not to wait for a
  // conflicting holder) on the file at `path`.
  FileLock(const std::string& path, int operation, mode_t mode);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Why the lock is not held: the errno of the open or of the lock
  // (EWOULDBLOCK: another holder, with LOCK_NB); 0 when it is held.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace Toveld
