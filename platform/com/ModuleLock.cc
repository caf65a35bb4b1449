/*
 * Sends each operation to the installed hooks or, without them, to an atomic counter; counts are
 * not carried over between the two.
 */
#include "platform/com/ModuleLock.h"

#include <atomic>

namespace Toveld {
namespace {

std::atomic<int32_t> plainCount{0};
std::atomic<const ModuleLockHooks*> installed{nullptr};

}  // namespace

void SetModuleLockHooks(const ModuleLockHooks* hooks) { installed = hooks; }

int32_t ModuleLock() {
  // Read once, so the test and the call use the same pointer.
  const ModuleLockHooks* hooks = installed;
  return hooks ? hooks->lock() : ++plainCount;
}

int32_t ModuleUnlock() {
  const ModuleLockHooks* hooks = installed;
  return hooks ? hooks->unlock() : --plainCount;
}

int32_t ModuleLockCount() {
  const ModuleLockHooks* hooks = installed;
  return hooks ? hooks->count() : plainCount.load();
}

}  // namespace Toveld
