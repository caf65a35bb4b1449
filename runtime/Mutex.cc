/*
 * Decrements a counter whose other users must lock the same mutex.
 */
#include "runtime/Mutex.h"

namespace Toveld {

void DecrementUnderLock(Mutex& mutex, int32_t& counter) {
  MutexGuard guard(mutex);
  --counter;
}

}  // namespace Toveld
