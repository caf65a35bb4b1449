// TaskMemory: CoTaskMemAlloc and CoTaskMemFree, the allocator through which
// COM calls hand memory from the callee to the caller (a filter's values, a
// property's name).
//
// It is malloc and free, so memory that one library allocates may be freed
// by another.
//
// Thread-safety: any thread.
#pragma once

#include <cstddef>

namespace Toveld {

// `bytes` of fresh memory; null when memory runs out.
void* CoTaskMemAlloc(size_t bytes);
// Frees memory of CoTaskMemAlloc; null is ignored.
void CoTaskMemFree(void* memory);

}  // namespace Toveld
