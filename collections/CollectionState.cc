/*
 * Guards a status, a user count and a deleted flag with one lock. Acquire and Release move the
 * count, while Close and Disable only mark the status as pending when users remain; the Release
 * that brings the count to zero finishes the change.
 */
#include "collections/CollectionState.h"

#include <utility>

#include "runtime/ErrorCodes.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

CollectionState::CollectionState(WString name, std::function<void()> firstUse)
    : name_(std::move(name)), firstUse_(std::move(firstUse)) {}

void CollectionState::Rename(const WString& name) {
  std::lock_guard guard(lock_);
  name_ = name;
}

void CollectionState::Acquire() {
  std::lock_guard guard(lock_);
  // Tested first because Delete leaves status_ as it was: a deleted collection may still read in
  // use there.
  if (deleted_) throw ServerRuntimeError(kErrorCollectionDeleted, name_);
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
  // Raised last, so none of the throws above leaves a user behind that nobody would release.
  ++users_;
}

void CollectionState::Release() {
  std::lock_guard guard(lock_);
  --users_;
  // Wakes waiters at each release, not just the last, because WaitForUsers may wait for a count
  // above zero. With 3 users and a limit of 1, the second release ends the wait.
  released_.notify_all();
  if (users_ > 0) return;
  if (status_ == COLLECTION_CLOSE_PENDING) status_ = COLLECTION_CLOSED;
  if (status_ == COLLECTION_DISABLE_PENDING) status_ = COLLECTION_DISABLED;
}

CollectionStatus CollectionState::Close() {
  std::lock_guard guard(lock_);
  if (deleted_) return COLLECTION_DISABLED;
  const CollectionStatus seen = status_;
  if (seen == COLLECTION_IN_USE) status_ = users_ > 0 ? COLLECTION_CLOSE_PENDING : COLLECTION_CLOSED;
  return seen;
}

CollectionStatus CollectionState::Disable() {
  std::lock_guard guard(lock_);
  if (deleted_) return COLLECTION_DISABLED;
  const CollectionStatus seen = status_;
  if (seen != COLLECTION_DISABLED) status_ = users_ > 0 ? COLLECTION_DISABLE_PENDING : COLLECTION_DISABLED;
  return seen;
}

CollectionStatus CollectionState::Enable() {
  std::lock_guard guard(lock_);
  if (deleted_) return COLLECTION_DISABLED;
  const CollectionStatus seen = status_;
  if (seen == COLLECTION_DISABLED || seen == COLLECTION_DISABLE_PENDING) status_ = COLLECTION_CLOSED;
  return seen;
}

CollectionStatus CollectionState::GetStatus() {
  std::lock_guard guard(lock_);
  return deleted_ ? COLLECTION_DISABLED : status_;
}

int32_t CollectionState::GetUsers() {
  std::lock_guard guard(lock_);
  return users_;
}

void CollectionState::Delete() {
  std::lock_guard guard(lock_);
  deleted_ = true;
}

bool CollectionState::WaitForUsers(int32_t users, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  // The result is the test's value at the end, so a deadline already past still gives true when
  // few enough users remain. The wait gives up one level of the recursive lock only: called from
  // inside firstUse_, it would keep other threads from releasing.
  return released_.wait_until(guard, deadline, [&] { return users_ <= users; });
}

}  // namespace Toveld
