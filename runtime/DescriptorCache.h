// DescriptorCache: the process's bound on the file descriptors its files
// keep open, so that the number of open files stays bounded whatever the
// number of collections and segments.
//
// A file opened for reading (or an existing one for reading and writing)
// holds its descriptor through the cache (NativeFile): the cache may close
// it whenever no transfer is using it, and the file opens it again, by its
// path, at its next use, checking that the path still names the same file
// (the same device and inode). Files created for writing keep their
// descriptor until they are closed: a writer's descriptor is the one that
// reports its write-back errors.
//
// The bound: at most half of the process's soft limit of descriptors
// (RLIMIT_NOFILE, read whenever a descriptor is admitted, as the embedded
// Java VM raises it at its start) are kept by files that may give theirs
// back; the other half is left to sockets, writers, logs and libraries.
// Beyond it the cache closes the descriptor least recently used (a clock:
// each use marks its file, the hand passes over a marked one once, clearing
// the mark). Whenever the system refuses a descriptor for want of one
// (EMFILE, ENFILE) to an opener that asks through the cache (Open,
// OpenWith: the index's files, folder listings, a crawl's folder walk),
// idle descriptors are closed and the open tried again, until none is left
// to close.
//
// A use of a descriptor costs two atomic operations and no lock; opening,
// admitting and closing descriptors take the cache's lock, which is never
// held while waiting for anything but the system's open and close.
//
// The cache lives for the whole process and is never destroyed (its files
// may be closed by exit-time destructors). Thread-safety: any thread; a
// fork waits for the lock, so that the child finds it free.
#pragma once

#include <sys/types.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Toveld {

class NativeFile;

class DescriptorCache {
 public:
  // Never fewer descriptors than this are kept, whatever the limit.
  static constexpr size_t kMinimumBound = 16;

  static DescriptorCache& Instance();

  DescriptorCache(const DescriptorCache&) = delete;
  DescriptorCache& operator=(const DescriptorCache&) = delete;

  // ::open(path, flags, mode), closing idle descriptors and trying again
  // while the system refuses it for want of descriptors. The descriptor,
  // or -1 with errno set.
  int Open(const std::string& path, int flags, mode_t mode = 0);
  // The same for any call that makes a descriptor (an openat, a dup):
  // `make` answers one, or -1 with errno set, and runs again after idle
  // descriptors were closed for as long as the system refuses it for want
  // of descriptors and some are left to close.
  template <typename Make>
  int OpenWith(Make make) {
    for (;;) {
      const int fd = make();
      if (fd >= 0) return fd;
      const int error = errno;
      if (error == EINTR) continue;
      if (!RefusedForWantOfDescriptors(error) || !MakeRoom()) {
        errno = error;
        return -1;
      }
    }
  }

  // How many descriptors files that can give theirs back may keep now.
  size_t Bound();
  // How many they keep now.
  size_t Kept();
  // The system's soft limit of descriptors for the process.
  static size_t SoftLimit();

  // From now on the bound is `bound` (0: half the soft limit again); the
  // descriptors beyond it are closed as they become idle. For tests.
  void SetBoundForTesting(size_t bound);

 private:
  friend class NativeFile;

  DescriptorCache() = default;

  static bool RefusedForWantOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }
  // MakeRoomLocked under the lock.
  bool MakeRoom();

  // The file's descriptor, opened again (NativeFile::Reopen) unless another
  // thread did meanwhile; 0 or the errno of the failure.
  int Reopen(NativeFile& file);
  // The file holds a descriptor the cache may close: it joins the clock.
  // REQUIRES: lock_.
  void AdmitLocked(NativeFile& file);
  // The file's descriptor leaves the clock (closed or kept for good).
  // REQUIRES: lock_.
  void ForgetLocked(NativeFile& file);
  // Closes `file`'s descriptor if it is idle; true when it did.
  // REQUIRES: lock_.
  bool CloseIdleLocked(NativeFile& file);
  // Closes the descriptors of files that are idle until at most `keep`
  // are kept (or none idle is left); true when any was closed.
  // REQUIRES: lock_.
  bool ShrinkLocked(size_t keep);
  // Closes some idle descriptors after the system refused one for want of
  // descriptors; false when none could be closed. REQUIRES: lock_.
  bool MakeRoomLocked();
  // Open under the lock (see Open).
  int OpenLocked(const std::string& path, int flags, mode_t mode);
  size_t BoundLocked() const;
  // The file `file` is going: it leaves the clock, its descriptor closed.
  void Remove(NativeFile& file);
  // Closes `file`'s descriptor now if it is idle (it opens again at its
  // next use); true when it did, or when it held none.
  bool CloseIdle(NativeFile& file);

  std::mutex lock_;
  // The files holding a descriptor the cache may close, in no order; each
  // knows its place (NativeFile::clockIndex_).
  std::vector<NativeFile*> clock_;
  size_t hand_ = 0;
  size_t boundForTesting_ = 0;
};

}  // namespace Toveld
