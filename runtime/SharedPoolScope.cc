/*
 * Keeps the current pool in one atomic pointer; each scope remembers the pointer it replaced,
 * which chains nested scopes.
 */
#include "runtime/SharedPoolScope.h"

#include <atomic>

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {
namespace {

std::atomic<SharedThreadPool*> currentPool{nullptr};

}  // namespace

SharedPoolScope::SharedPoolScope(SharedThreadPool& pool)
    : pool_(&pool), previous_(currentPool.load(std::memory_order_acquire)) {
  currentPool.store(pool_, std::memory_order_release);
}

SharedPoolScope::~SharedPoolScope() {
  SharedThreadPool* self = pool_;
  // Restores the former pool only while this scope's pool is still current; otherwise the exchange
  // fails and the slot is left alone.
  currentPool.compare_exchange_strong(self, previous_, std::memory_order_acq_rel);
}

SharedThreadPool& SharedPoolScope::Get() {
  SharedThreadPool* pool = currentPool.load(std::memory_order_acquire);
  if (pool == nullptr) throw ServerRuntimeError(kErrorInternal);
  return *pool;
}

}  // namespace Toveld
