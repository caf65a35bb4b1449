// NativeFile: one open file-system file under an `FSFile`, on a descriptor
// that the process's DescriptorCache keeps within its bound.
//
// Transfers name their offset (pread/pwrite), so concurrent reads and writes
// at different offsets need no lock. Every operation answers 0 or why it
// failed: the system's errno value, or kShortTransfer when the file gave or
// took fewer bytes than asked (a read past its end) without an error.
//
// The descriptor. A file opened for reading (mode 0) or an existing one for
// reading and writing (mode 2) holds it through the cache, which closes it
// while no operation uses it when descriptors run short; the next operation
// opens the path again, and answers ESTALE when the path no longer names the
// same file (its device and inode). A created file (mode 1) keeps its
// descriptor until it is closed. An open that failed (for want of
// descriptors, say) is tried again by the next operation, to the same
// effect: a file of mode 1 is then created. Not copyable; closing twice is
// harmless.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Toveld {

class DescriptorCache;

class NativeFile {
 public:
  // An operation moved fewer bytes than asked, and the system gave no error.
  static constexpr int kShortTransfer = -1;

  // Opens `path` in the given mode (see File): 0 read-only, existing file;
  // 1 created empty for reading and writing, under a new inode so that
  // readers of a previous file of that name keep their data; otherwise read
  // and write, existing file. A failure is kept (OpenError) and the next
  // operation tries again.
  NativeFile(const std::string& path, int32_t mode);
  ~NativeFile();
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  // 0 when the last open succeeded, else its errno value.
  int OpenError() const { return openError_.load(std::memory_order_relaxed); }
  int32_t Mode() const { return mode_; }

  // All `length` bytes moved, or why not.
  int Read(void* buffer, size_t length, uint64_t offset);
  int Write(const void* buffer, size_t length, uint64_t offset);
  int Size(uint64_t& size);
  // fsync.
  int Flush();
  // The device and inode of the file, known once it was opened; false
  // before.
  bool Identity(uint64_t& device, uint64_t& inode) const;
  // Maps `length` bytes from `offset` (a multiple of the page size), for
  // writing when `writable`; the view, or null and `error` set. The view
  // needs no descriptor: it lasts until it is unmapped.
  void* MapView(uint64_t offset, size_t length, bool writable, int& error);
  // Gives the descriptor back now if no operation uses it (it opens again
  // at the next one); a created file keeps its own.
  void ReleaseDescriptor();
  // Closes the file for good: every later operation answers EBADF.
  void Close();

 private:
  friend class DescriptorCache;

  // The state word: the operations using the descriptor, and two marks.
  static constexpr uint32_t kUsersMask = 0x3fffffff;
  static constexpr uint32_t kClosed = 0x40000000;
  static constexpr uint32_t kClosedForGood = 0x80000000;

  // One operation's hold of the descriptor.
  class Use {
   public:
    explicit Use(NativeFile& file);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    // The descriptor, or -1 with error() telling why.
    int fd() const { return fd_; }
    int error() const { return error_; }

   private:
    NativeFile& file_;
    int fd_ = -1;
    int error_ = 0;
  };

  // Opens the path as the mode says, for the first time or again.
  // REQUIRES: the cache's lock; the state marked closed (not for good).
  // 0 or the errno value of the failure.
  int OpenLocked(DescriptorCache& cache);
  // Whether the cache may close the descriptor (not a created file's).
  bool Releasable() const { return mode_ != 1; }

  const std::string path_;
  const int32_t mode_;
  std::atomic<uint32_t> state_{kClosed};
  std::atomic<int> fd_{-1};
  // Set by every use; the cache's clock clears it.
  std::atomic<bool> used_{false};
  std::atomic<int> openError_{0};
  // Set by the first open (under the cache's lock), the mark last.
  std::atomic<bool> identityKnown_{false};
  std::atomic<uint64_t> device_{0};
  std::atomic<uint64_t> inode_{0};
  // The file's place in the cache's clock; guarded by the cache's lock.
  size_t clockIndex_ = kNotInClock;
  static constexpr size_t kNotInClock = static_cast<size_t>(-1);
};

}  // namespace Toveld
