// Memory that the process has freed goes back to the system when it asks,
// on the allocator the server runs on (this program links it too).
#include "runtime/FreedMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <memory>
#include <vector>

namespace Toveld {
namespace {

// The process's resident memory, in bytes.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t residentPages = 0;
  statm >> pages >> residentPages;
  return residentPages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(FreedMemoryTest, WhatTheProcessFreedGoesBackToTheSystemWhenItAsks) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator keeps what is freed in its quarantine";
#endif
  // 64 MiB in blocks of the size a collection's buffers have: larger than
  // jemalloc keeps in its thread caches (32 KiB), far smaller than it hands
  // back at once when freed (8 MiB).
  constexpr size_t kBlockBytes = 256 * 1024;
  constexpr size_t kBlocks = 256;
  constexpr size_t kBytes = kBlockBytes * kBlocks;
  const size_t before = ResidentBytes();
  {
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t touched = 0;
    for (size_t b = 0; b < kBlocks; ++b) {
      blocks.emplace_back(new char[kBlockBytes]);
      for (size_t at = 0; at < kBlockBytes; at += 4096) blocks.back()[at] = 1;
      for (size_t at = 0; at < kBlockBytes; at += 4096) touched += static_cast<size_t>(blocks.back()[at]);
    }
    ASSERT_EQ(touched, kBytes / 4096);
    ASSERT_GE(ResidentBytes(), before + kBytes / 2);
  }
  ReturnFreedMemory();
  EXPECT_LT(ResidentBytes(), before + kBytes / 4);
}

}  // namespace
}  // namespace Toveld
