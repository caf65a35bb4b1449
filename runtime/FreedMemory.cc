#include "runtime/FreedMemory.h"

#include <malloc.h>

#include <cstdlib>

namespace Toveld {

void BoundAllocatorArenas() {
  if (std::getenv("MALLOC_ARENA_MAX") != nullptr) return;
  mallopt(M_ARENA_MAX, kAllocatorArenas);
}

void ReturnFreedMemory() { malloc_trim(0); }

}  // namespace Toveld
