#include "collections/CollectionManager.h"

#include <loki/Singleton.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace Toveld {
namespace {

constexpr unsigned int kLongevity = 100;

// The slot of the current manager; registered for destruction at exit once.
struct ManagerSlot {
  std::mutex lock;
  std::unique_ptr<CollectionManagerImpl> manager;
  bool registered = false;
  bool dead = false;
};

ManagerSlot& Slot() {
  static ManagerSlot* slot = new ManagerSlot;  // outlives every exit handler
  return *slot;
}

void DestroyAtExit(ManagerSlot* slot) {
  std::unique_ptr<CollectionManagerImpl> manager;
  {
    std::lock_guard guard(slot->lock);
    manager = std::move(slot->manager);
    slot->dead = true;
  }
}

}  // namespace

CollectionManagerImpl& CollectionManager::Instance() {
  ManagerSlot& slot = Slot();
  std::lock_guard guard(slot.lock);
  if (!slot.manager) {
    if (slot.dead) throw std::logic_error("Dead Reference Detected");
    slot.manager = std::make_unique<CollectionManagerImpl>();
    if (!slot.registered) {
      Loki::SetLongevity<ManagerSlot, void (*)(ManagerSlot*)>(&slot, kLongevity, &DestroyAtExit);
      slot.registered = true;
    }
  }
  return *slot.manager;
}

void CollectionManager::Destroy() {
  ManagerSlot& slot = Slot();
  std::unique_ptr<CollectionManagerImpl> manager;
  {
    std::lock_guard guard(slot.lock);
    manager = std::move(slot.manager);
  }
}

}  // namespace Toveld
