#include "runtime/DescriptorCache.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "runtime/NativeFile.h"

namespace Toveld {

DescriptorCache& DescriptorCache::Instance() {
  static DescriptorCache* const cache = [] {
    auto* made = new DescriptorCache;  // never destroyed (see the header)
    // A child forked while another thread held the lock would find it held
    // for good.
    ::pthread_atfork([] { Instance().lock_.lock(); }, [] { Instance().lock_.unlock(); },
                     [] { Instance().lock_.unlock(); });
    return made;
  }();
  return *cache;
}

size_t DescriptorCache::SoftLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<size_t>(limit.rlim_cur);
}

size_t DescriptorCache::BoundLocked() const {
  if (boundForTesting_ != 0) return boundForTesting_;
  return std::max(kMinimumBound, SoftLimit() / 2);
}

size_t DescriptorCache::Bound() {
  std::lock_guard guard(lock_);
  return BoundLocked();
}

size_t DescriptorCache::Kept() {
  std::lock_guard guard(lock_);
  return clock_.size();
}

void DescriptorCache::SetBoundForTesting(size_t bound) {
  std::lock_guard guard(lock_);
  boundForTesting_ = bound;
  ShrinkLocked(BoundLocked());
}

int DescriptorCache::Open(const std::string& path, int flags, mode_t mode) {
  return OpenWith([&] { return ::open(path.c_str(), flags, mode); });
}

bool DescriptorCache::MakeRoom() {
  std::lock_guard guard(lock_);
  return MakeRoomLocked();
}

int DescriptorCache::OpenLocked(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags, mode);
    if (fd >= 0 || !RefusedForWantOfDescriptors(errno)) return fd;
    const int error = errno;
    if (!MakeRoomLocked()) {
      errno = error;
      return -1;
    }
  }
}

bool DescriptorCache::MakeRoomLocked() {
  // An eighth at a time: the refusal may come from descriptors of others,
  // which closing a few of ours need not make up for.
  return !clock_.empty() && ShrinkLocked(clock_.size() - std::max<size_t>(1, clock_.size() / 8));
}

int DescriptorCache::Reopen(NativeFile& file) {
  std::lock_guard guard(lock_);
  const uint32_t state = file.state_.load(std::memory_order_acquire);
  if ((state & NativeFile::kClosedForGood) != 0) return EBADF;
  if ((state & NativeFile::kClosed) == 0) return 0;
  if (file.Releasable()) {
    const size_t bound = BoundLocked();
    if (clock_.size() >= bound) ShrinkLocked(bound - 1);
  }
  return file.OpenLocked(*this);
}

void DescriptorCache::AdmitLocked(NativeFile& file) {
  file.clockIndex_ = clock_.size();
  clock_.push_back(&file);
  file.used_.store(true, std::memory_order_relaxed);
}

void DescriptorCache::ForgetLocked(NativeFile& file) {
  const size_t index = file.clockIndex_;
  if (index == NativeFile::kNotInClock) return;
  NativeFile* last = clock_.back();
  clock_[index] = last;
  last->clockIndex_ = index;
  clock_.pop_back();
  file.clockIndex_ = NativeFile::kNotInClock;
  if (hand_ >= clock_.size()) hand_ = 0;
}

bool DescriptorCache::CloseIdleLocked(NativeFile& file) {
  if (file.clockIndex_ == NativeFile::kNotInClock) return false;
  // Only from "open and unused": a use that begins after this sees the mark
  // and opens the file again.
  uint32_t idle = 0;
  if (!file.state_.compare_exchange_strong(idle, NativeFile::kClosed, std::memory_order_acq_rel)) return false;
  ::close(file.fd_.exchange(-1, std::memory_order_relaxed));
  ForgetLocked(file);
  return true;
}

bool DescriptorCache::ShrinkLocked(size_t keep) {
  bool closed = false;
  // Two turns of the hand without closing one: a turn clears every mark,
  // the next finds every idle file; files in use are passed over.
  size_t passed = 0;
  while (clock_.size() > keep && passed < 2 * clock_.size()) {
    if (hand_ >= clock_.size()) hand_ = 0;
    NativeFile& file = *clock_[hand_];
    if (file.used_.load(std::memory_order_relaxed)) {
      file.used_.store(false, std::memory_order_relaxed);
    } else if (CloseIdleLocked(file)) {
      // The last file took its place under the hand.
      closed = true;
      passed = 0;
      continue;
    }
    ++hand_;
    ++passed;
  }
  return closed;
}

void DescriptorCache::Remove(NativeFile& file) {
  std::lock_guard guard(lock_);
  const uint32_t state =
      file.state_.fetch_or(NativeFile::kClosed | NativeFile::kClosedForGood, std::memory_order_acq_rel);
  if ((state & NativeFile::kClosed) == 0) ::close(file.fd_.exchange(-1, std::memory_order_relaxed));
  ForgetLocked(file);
}

bool DescriptorCache::CloseIdle(NativeFile& file) {
  std::lock_guard guard(lock_);
  if (!file.Releasable()) return false;
  return CloseIdleLocked(file) || file.clockIndex_ == NativeFile::kNotInClock;
}

}  // namespace Toveld
