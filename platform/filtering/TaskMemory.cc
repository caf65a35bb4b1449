/*
 * Forwards COM task memory to malloc and free, keeping no state.
 */
#include "platform/filtering/TaskMemory.h"

#include <cstdlib>

namespace Toveld {

void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes); }

void CoTaskMemFree(void* memory) { std::free(memory); }

}  // namespace Toveld
