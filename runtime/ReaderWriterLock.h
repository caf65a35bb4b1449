// ReaderWriterLock: a shared/exclusive lock with writer preference and
// re-entrant reads, and its scope guards.
//
// Readers share the lock; one writer holds it alone. A writer that asks waits
// for the readers inside to leave, and from then on new readers wait for it:
// queued writers run one after the other before any waiting reader. The write
// lock passes from holder to holder through a semaphore, so it is never taken
// by a reader in between.
//
// Re-entry is counted per thread and per lock: a thread that holds this lock,
// shared or exclusive, takes it shared again without waiting. A thread's
// reads of one lock never let it past the writers of another. Read locks
// taken by the write holder neither wait nor hand the lock over when they are
// released.
//
// REQUIRES of callers: every lock is released by the thread that took it; a
// thread that holds a read lock never asks for the write lock of the same
// lock (it would wait for itself); the write holder
// releases its own read locks before `WriteUnlock` (or turns its write lock
// into a read lock with `WriteToRead`).
//
// Thread-safety: every operation may be called from any thread; the internal
// mutex is held only for counter updates, never while blocking.
#pragma once

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sync/Event.h"
#include "platform/sync/Semaphore.h"
#include "runtime/Mutex.h"

namespace Toveld {

class ReaderWriterLock {
 public:
  ReaderWriterLock();
  ReaderWriterLock(const ReaderWriterLock&) = delete;
  ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;

  void ReadLock();
  void ReadUnlock();
  void WriteLock();
  void WriteUnlock();

  // The write holder keeps the lock as one more read lock (ended with
  // `ReadUnlock`), besides the read locks it already holds. Waiting readers
  // come in at once when no other writer waits; a waiting writer stays out
  // until the last read lock is released.
  void WriteToRead();

 private:
  // The calling thread's read depth on this lock; 0 when it holds none.
  // REQUIRES: mutex_ held.
  int32_t DepthOf(std::thread::id thread) const;
  void SetDepth(std::thread::id thread, int32_t depth);

  Mutex mutex_;  // guards every field below
  Semaphore handOver_;  // passes the write lock from holder to holder
  Event noWriter_;      // signalled while writers_ is 0; readers wait on it
  int32_t writers_ = 0;  // writers waiting plus the one holding
  int32_t readers_ = 0;  // read locks held
  std::thread::id writerThread_;  // the write holder, if any
  // Read depth of every thread that holds this lock (the write holder
  // counts 1 for its write lock plus its read locks).
  std::vector<std::pair<std::thread::id, int32_t>> depths_;
};

// Holds a read lock for its scope.
class ReadGuard {
 public:
  explicit ReadGuard(ReaderWriterLock& lock) : lock_(&lock) { lock_->ReadLock(); }
  ~ReadGuard() { lock_->ReadUnlock(); }
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

 private:
  ReaderWriterLock* lock_;
};

// Holds the write lock for its scope.
class WriteGuard {
 public:
  explicit WriteGuard(ReaderWriterLock& lock) : lock_(&lock) { lock_->WriteLock(); }
  ~WriteGuard() { lock_->WriteUnlock(); }
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

 private:
  ReaderWriterLock* lock_;
};

}  // namespace Toveld
