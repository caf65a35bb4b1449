/*
 * Reads the heap counters through jemalloc if the process has it, and through the C library
 * otherwise.
 */
#include "bench/support/HeapInUse.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstddef>

namespace Toveld {

int64_t HeapInUse() {
  using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);
  static const Mallctl mallctl = reinterpret_cast<Mallctl>(::dlsym(RTLD_DEFAULT, "mallctl"));
  if (mallctl == nullptr) return static_cast<int64_t>(mallinfo2().uordblks);
  uint64_t allocated = 0;
  uint64_t freed = 0;
  size_t length = sizeof allocated;
  mallctl("thread.allocated", &allocated, &length, nullptr, 0);
  length = sizeof freed;
  mallctl("thread.deallocated", &freed, &length, nullptr, 0);
  // A thread that frees blocks allocated by another can have freed more than it allocated; the
  // cast then gives a negative count.
  return static_cast<int64_t>(allocated - freed);
}

}  // namespace Toveld
