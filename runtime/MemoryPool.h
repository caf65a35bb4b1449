// MemoryPool: fixed-size slots carved from chunks of N slots, for small
// objects made and dropped at a high rate (memory-file blocks, input streams).
//
// Allocation and release are constant-time free-list operations under one
// short lock per pool (a SpinningMutex: threads that meet on it wait
// without sleeping); any thread may allocate or free. A chunk is allocated
// only when the free list is empty, and chunks are given back only when the
// pool falls idle (no slot in use): it then keeps its first chunk, with all
// of its slots free in address order.
//
// Slots are raw storage: the caller constructs and destroys objects in them.
// Destroying the pool frees every chunk; slots still in use become invalid.
// The chunk allocator is a template parameter so that tests can refuse
// chunks; it provides static `Allocate(bytes)` (null on failure) and
// `Free(pointer)`.
//
// Under AddressSanitizer a free slot is poisoned beyond its free-list link,
// so that a use after release is reported as one of the heap would be.
#pragma once

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "runtime/SpinningMutex.h"

namespace Toveld {

struct NewChunkAllocator {
  static void* Allocate(size_t bytes) noexcept { return ::operator new(bytes, std::nothrow); }
  static void Free(void* chunk) noexcept { ::operator delete(chunk); }
};

template <typename T, size_t N, typename ChunkAllocator = NewChunkAllocator>
class MemoryPool {
  static_assert(N > 0);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "chunks are aligned only as operator new aligns");

 public:
  // Bytes per slot: room for a T and for the free-list link, T-aligned.
  static constexpr size_t kSlotSize = (std::max(sizeof(T), sizeof(void*)) + std::max(alignof(T), alignof(void*)) - 1) /
                                      std::max(alignof(T), alignof(void*)) * std::max(alignof(T), alignof(void*));
  static constexpr size_t kSlotsPerChunk = N;

  MemoryPool() = default;
  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;
  virtual ~MemoryPool() {
    for (char* chunk : chunks_) FreeChunk(chunk);
  }

  // A free slot, or null when a new chunk was needed and the system refused
  // it (the pool is then unchanged and stays usable).
  void* Allocate() {
    std::lock_guard lock(mutex_);
    if (freeList_ == nullptr) {
      char* chunk = static_cast<char*>(ChunkAllocator::Allocate(kSlotSize * N));
      if (chunk == nullptr) return nullptr;
      try {
        chunks_.push_back(chunk);
      } catch (...) {
        ChunkAllocator::Free(chunk);
        return nullptr;
      }
      ChainSlots(chunk, 1);
      ++inUse_;
      ASAN_UNPOISON_MEMORY_REGION(chunk, kSlotSize);
      return chunk;
    }
    FreeSlot* slot = freeList_;
    freeList_ = slot->next;
    ++inUse_;
    ASAN_UNPOISON_MEMORY_REGION(slot, kSlotSize);
    return slot;
  }

  // Returns a slot to the pool; null is ignored. When the last slot in use
  // comes back, every chunk but the first is freed.
  void Free(void* slot) {
    if (slot == nullptr) return;
    std::lock_guard lock(mutex_);
    if (--inUse_ == 0 && chunks_.size() > 1) {
      for (size_t i = 1; i < chunks_.size(); ++i) FreeChunk(chunks_[i]);
      chunks_.resize(1);
      ChainSlots(chunks_[0], 0);
      return;
    }
    freeList_ = new (slot) FreeSlot{freeList_};
    PoisonBeyondLink(slot);
  }

  // For tests and statistics.
  size_t ChunkCount() const {
    std::lock_guard lock(mutex_);
    return chunks_.size();
  }
  int32_t InUse() const {
    std::lock_guard lock(mutex_);
    return inUse_;
  }

 private:
  struct FreeSlot {
    FreeSlot* next;
  };

  // Makes slots first..N-1 of `chunk` the whole free list, in address order.
  void ChainSlots(char* chunk, size_t first) {
    FreeSlot* next = nullptr;
    for (size_t i = N; i-- > first;) {
      ASAN_UNPOISON_MEMORY_REGION(chunk + i * kSlotSize, kSlotSize);
      next = new (chunk + i * kSlotSize) FreeSlot{next};
      PoisonBeyondLink(next);
    }
    freeList_ = next;
  }

  static void PoisonBeyondLink([[maybe_unused]] void* slot) {
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(slot) + sizeof(FreeSlot), kSlotSize - sizeof(FreeSlot));
  }

  static void FreeChunk(char* chunk) {
    ASAN_UNPOISON_MEMORY_REGION(chunk, kSlotSize * N);
    ChunkAllocator::Free(chunk);
  }

  std::vector<char*> chunks_;
  FreeSlot* freeList_ = nullptr;
  int32_t inUse_ = 0;
  mutable SpinningMutex mutex_;
};

}  // namespace Toveld
