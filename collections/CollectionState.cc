#include "collections/CollectionState.h"

#include <utility>

#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

CollectionState::CollectionState(WString name, std::function<void()> firstUse)
    : name_(std::move(name)), firstUse_(std::move(firstUse)) {}

void CollectionState::Acquire() {
  MutexGuard guard(lock_);
  if (status_ == COLLECTION_DISABLED || status_ == COLLECTION_DISABLE_PENDING) {
    throw ServerRuntimeError(kErrorCollectionDisabled, name_);
  }
  if (status_ == COLLECTION_CLOSED) {
    try {
      firstUse_();
    } catch (...) {
      OutputToLog(2, "Collection %ls couldn't be opened", name_);
      status_ = COLLECTION_DISABLED;
      throw;
    }
    status_ = COLLECTION_IN_USE;
  }
  ++users_;
}

void CollectionState::Release() {
  MutexGuard guard(lock_);
  if (--users_ > 0) return;
  if (status_ == COLLECTION_CLOSE_PENDING) status_ = COLLECTION_CLOSED;
  if (status_ == COLLECTION_DISABLE_PENDING) status_ = COLLECTION_DISABLED;
}

CollectionStatus CollectionState::Close() {
  MutexGuard guard(lock_);
  const CollectionStatus seen = status_;
  if (seen == COLLECTION_IN_USE) status_ = users_ > 0 ? COLLECTION_CLOSE_PENDING : COLLECTION_CLOSED;
  return seen;
}

CollectionStatus CollectionState::Disable() {
  MutexGuard guard(lock_);
  const CollectionStatus seen = status_;
  if (seen != COLLECTION_DISABLED) status_ = users_ > 0 ? COLLECTION_DISABLE_PENDING : COLLECTION_DISABLED;
  return seen;
}

CollectionStatus CollectionState::Enable() {
  MutexGuard guard(lock_);
  const CollectionStatus seen = status_;
  if (seen == COLLECTION_DISABLED || seen == COLLECTION_DISABLE_PENDING) status_ = COLLECTION_CLOSED;
  return seen;
}

CollectionStatus CollectionState::GetStatus() {
  MutexGuard guard(lock_);
  return status_;
}

int32_t CollectionState::GetUsers() {
  MutexGuard guard(lock_);
  return users_;
}

}  // namespace Toveld
