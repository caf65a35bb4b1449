/*
 * Drives a pool that cuts chunks into equal slots, and checks its growth, its reuse order and its
 * answer when no chunk can be had. Slots go out through Allocate and come back through Free, while
 * InUse and ChunkCount show what the pool holds in between. Freeing the last slot in use shrinks
 * the pool to one chunk, so several tests end by returning what they took and expecting a count of
 * 1.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/MemoryPool.h"

namespace Toveld {
namespace {

using BlockPool = MemoryPool<char[1024], 1024>;

TEST(MemoryPoolTest, GrowsByChunksAndShrinksToTheFirstWhenIdle) {
  BlockPool pool;
  std::vector<void*> slots;
  // A chunk has 1024 slots, so the 1025th allocation is the one that needs a second chunk.
  for (int i = 0; i < 1025; ++i) slots.push_back(pool.Allocate());
  EXPECT_EQ(pool.ChunkCount(), 2u);
  EXPECT_EQ(pool.InUse(), 1025);
  char* const firstChunk = static_cast<char*>(slots[0]);

  for (void* slot : slots) pool.Free(slot);
  EXPECT_EQ(pool.ChunkCount(), 1u);
  EXPECT_EQ(pool.InUse(), 0);

  // The remaining chunk is the first one, all its slots free in address order.
  for (int i = 0; i < 1024; ++i) {
    // The slots were freed in ascending order, so plain last-freed-first reuse would start near
    // the chunk's end. Expecting slot 3 at byte 3072 requires the idle pool to rebuild its free
    // list.
    ASSERT_EQ(pool.Allocate(), firstChunk + i * BlockPool::kSlotSize) << "slot " << i;
  }
  EXPECT_EQ(pool.ChunkCount(), 1u);
}

TEST(MemoryPoolTest, FreedSlotIsReusedFirstAndNullIsIgnored) {
  BlockPool pool;
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  pool.Free(nullptr);
  EXPECT_EQ(pool.InUse(), 2);
  pool.Free(a);
  // Slot b is still out, so the pool is not idle and the last slot freed comes back first.
  EXPECT_EQ(pool.Allocate(), a);
  pool.Free(a);
  pool.Free(b);
  EXPECT_EQ(pool.InUse(), 0);
  EXPECT_EQ(pool.ChunkCount(), 1u);
}

TEST(MemoryPoolTest, SlotsHoldTheirTypeAndTheFreeLink) {
  EXPECT_EQ((MemoryPool<char[1024], 1024>::kSlotSize), 1024u);
  // A free slot keeps the link to the next one in its own bytes, so even a char takes the room of
  // a pointer.
  EXPECT_EQ((MemoryPool<char, 4>::kSlotSize), sizeof(void*));
  struct Odd {
    double d;
    char c;
  };
  EXPECT_EQ((MemoryPool<Odd, 4>::kSlotSize), sizeof(Odd));
}

// Refuses chunks while `refuse` is set.
struct RefusingAllocator {
  static inline bool refuse = false;
  static void* Allocate(size_t bytes) noexcept { return refuse ? nullptr : NewChunkAllocator::Allocate(bytes); }
  static void Free(void* chunk) noexcept { NewChunkAllocator::Free(chunk); }
};

TEST(MemoryPoolTest, RefusedChunkGivesNullAndThePoolStaysUsable) {
  MemoryPool<int64_t, 2, RefusingAllocator> pool;
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  RefusingAllocator::refuse = true;
  // Both slots of the only chunk are taken, so this call must ask for a chunk. The refusal must
  // leave both counts as they were.
  EXPECT_EQ(pool.Allocate(), nullptr);
  EXPECT_EQ(pool.InUse(), 2);
  EXPECT_EQ(pool.ChunkCount(), 1u);
  pool.Free(b);
  EXPECT_EQ(pool.Allocate(), b);  // a free slot needs no chunk
  RefusingAllocator::refuse = false;
  void* c = pool.Allocate();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(pool.ChunkCount(), 2u);
  pool.Free(a);
  pool.Free(b);
  pool.Free(c);
  EXPECT_EQ(pool.ChunkCount(), 1u);
}

TEST(MemoryPoolTest, ThreadsAllocateAndFreeConcurrently) {
  MemoryPool<int64_t, 64> pool;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, t] {
      std::vector<int64_t*> mine;
      for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 50; ++i) {
          auto* slot = static_cast<int64_t*>(pool.Allocate());
          *slot = t;
          mine.push_back(slot);
        }
        for (int64_t* slot : mine) {
          // A failed ASSERT leaves only this thread's lambda, with its remaining slots still
          // allocated.
          ASSERT_EQ(*slot, t);  // nobody else was handed this slot
          pool.Free(slot);
        }
        mine.clear();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Four threads holding up to 50 slots each can reach 200, which takes four chunks of 64.
  EXPECT_EQ(pool.InUse(), 0);
  EXPECT_EQ(pool.ChunkCount(), 1u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(MemoryPoolDeathTest, TouchingAReleasedSlotIsReported) {
  BlockPool pool;
  auto* slot = static_cast<volatile char*>(pool.Allocate());
  slot[100] = 1;
  pool.Free(const_cast<char*>(slot));
  // The pool keeps its last chunk, so the memory is still allocated and only the poisoning of the
  // freed slot can trigger the report.
  EXPECT_DEATH(slot[100] = 2, "use-after-poison");
}
#endif

}  // namespace
}  // namespace Toveld
