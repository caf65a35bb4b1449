// HeapInUse: a count of heap bytes whose change over a step is what the
// step allocated and kept, as a benchmark reports it. When jemalloc serves
// the process (the bench programs link it, as the server does) it counts
// the calling thread's allocations less its frees, exact whatever the
// allocator's caches hold; otherwise (a sanitized build) the C library's
// bytes in use by the whole process.
#pragma once

#include <cstdint>

namespace Toveld {

int64_t HeapInUse();

}  // namespace Toveld
