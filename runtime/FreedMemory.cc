#include "runtime/FreedMemory.h"

#include <dlfcn.h>
#include <malloc.h>

#include <cstddef>

namespace Toveld {

namespace {

using Mallctl = int (*)(const char* name, void* oldValue, size_t* oldLength, void* newValue, size_t newLength);

// jemalloc's control entry when jemalloc is in the process, else null. It
// is looked up rather than linked, so that the runtime serves programs on
// any allocator.
Mallctl JemallocControl() {
  static const Mallctl control = reinterpret_cast<Mallctl>(::dlsym(RTLD_DEFAULT, "mallctl"));
  return control;
}

}  // namespace

void ReturnFreedMemory() {
  if (const Mallctl mallctl = JemallocControl()) {
    // 4096 is MALLCTL_ARENAS_ALL: the purge takes every arena's unused pages.
    mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
    return;
  }
  malloc_trim(0);
}

}  // namespace Toveld
