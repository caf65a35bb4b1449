/*
 * The three static functions forward to one file-local holder, so creating, peeking at and
 * destroying the manager share a slot.
 */
#include "collections/CollectionManager.h"

#include "runtime/ProcessWide.h"

namespace Toveld {
namespace {

ProcessWide<CollectionManagerImpl> instance;

}  // namespace

CollectionManagerImpl& CollectionManager::Instance() { return instance.Get(); }

CollectionManagerImpl* CollectionManager::Peek() { return instance.Peek(); }

void CollectionManager::Destroy() { instance.Destroy(); }

}  // namespace Toveld
