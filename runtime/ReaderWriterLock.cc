#include "runtime/ReaderWriterLock.h"

#include <algorithm>

namespace Toveld {

ReaderWriterLock::ReaderWriterLock() : handOver_(0, 0x7FFFFFF), noWriter_(EventReset::Manual) {}

int32_t ReaderWriterLock::DepthOf(std::thread::id thread) const {
  for (const auto& [id, depth] : depths_) {
    if (id == thread) return depth;
  }
  return 0;
}

void ReaderWriterLock::SetDepth(std::thread::id thread, int32_t depth) {
  auto it = std::find_if(depths_.begin(), depths_.end(), [&](const auto& e) { return e.first == thread; });
  if (it == depths_.end()) {
    if (depth != 0) depths_.emplace_back(thread, depth);
  } else if (depth == 0) {
    *it = depths_.back();
    depths_.pop_back();
  } else {
    it->second = depth;
  }
}

void ReaderWriterLock::ReadLock() {
  const std::thread::id self = std::this_thread::get_id();
  MutexGuard guard(mutex_);
  if (DepthOf(self) == 0) {
    // noWriter_ is reset whenever writers_ is above 0, so this blocks rather
    // than spins.
    while (writers_ != 0) {
      mutex_.Unlock();
      noWriter_.Wait();
      mutex_.Lock();
    }
  }
  ++readers_;
  SetDepth(self, DepthOf(self) + 1);
}

void ReaderWriterLock::ReadUnlock() {
  const std::thread::id self = std::this_thread::get_id();
  MutexGuard guard(mutex_);
  SetDepth(self, DepthOf(self) - 1);
  --readers_;
  if (readers_ == 0 && writers_ != 0 && writerThread_ != self) handOver_.Release(1);
}

void ReaderWriterLock::WriteLock() {
  mutex_.Lock();
  ++writers_;
  // Nobody inside and nobody queued: the caller grants the lock to itself.
  if (readers_ == 0 && writers_ == 1) handOver_.Release(1);
  noWriter_.Reset();
  mutex_.Unlock();
  handOver_.Wait();
  MutexGuard guard(mutex_);
  SetDepth(std::this_thread::get_id(), 1);
  writerThread_ = std::this_thread::get_id();
}

void ReaderWriterLock::WriteUnlock() {
  MutexGuard guard(mutex_);
  --writers_;
  writerThread_ = std::thread::id();
  if (writers_ > 0) {
    handOver_.Release(1);  // the next writer goes before any reader
  } else {
    noWriter_.Set();
  }
  SetDepth(std::this_thread::get_id(), 0);
}

void ReaderWriterLock::WriteToRead() {
  MutexGuard guard(mutex_);
  --writers_;
  writerThread_ = std::thread::id();
  // The write lock becomes one read lock. The holder's depth already counts
  // it (1 for the write lock plus its read locks), and its read locks are
  // already in readers_.
  ++readers_;
  if (writers_ == 0) noWriter_.Set();
  // A waiting writer is handed the lock by the last ReadUnlock.
}

}  // namespace Toveld
