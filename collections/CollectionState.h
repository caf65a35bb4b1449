// CollectionState: a collection's status and its count of users, so that
// closing and disabling take effect when the last user leaves.
//
//   Acquire   closed                   -> in use (first use; see below)
//             in use, close pending    -> unchanged, one more user
//             disabled, disable pending -> raises 2 (the name); no user
//   Release   one user less; at none, close pending -> closed and
//             disable pending -> disabled
//   Close     in use                   -> close pending (closed at once
//                                          when nobody uses it)
//   Disable   any but disabled         -> disable pending (disabled at
//                                          once when nobody uses it)
//   Enable    disabled, disable pending -> closed
// Close, Disable and Enable return the status seen before and change
// nothing in the other states; they never wait for users. A collection
// nobody uses takes a close or disable at once: no last user would ever
// complete it, and a disable left pending would be saved as enabled.
//
// Deleted is a state of its own, for good: from Delete on, Acquire raises
// 84 (the name), the status reads disabled, and Close, Disable and Enable
// change nothing. Users that came before stay until they release, and
// WaitForUsers lets the deletion wait for them, with a limit.
//
// The first use of a closed collection runs `firstUse` (the categorization
// model is read again); when that raises, "Collection %ls couldn't be
// opened" goes to the thread's log at level 2, the collection becomes
// disabled and the error passes on, no user taken.
//
// Thread-safety: every operation runs under the state lock, firstUse
// included (WaitForUsers leaves it while it waits).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "collections/interfaces/Collection.h"
#include "runtime/Text.h"

namespace Toveld {

class CollectionState {
 public:
  // `name` names the collection in errors; `firstUse` runs at the first
  // use of a closed collection.
  CollectionState(WString name, std::function<void()> firstUse);

  void Acquire();
  // REQUIRES: a user taken by Acquire.
  void Release();
  CollectionStatus Close();
  CollectionStatus Disable();
  CollectionStatus Enable();
  CollectionStatus GetStatus();
  int32_t GetUsers();
  // Refuses every use from now on.
  void Delete();
  // The errors name the collection `name` from now on.
  void Rename(const WString& name);
  // Waits until at most `users` uses remain, at most until `deadline`;
  // false when more remain then.
  bool WaitForUsers(int32_t users, std::chrono::steady_clock::time_point deadline);

 private:
  WString name_;  // guarded by lock_
  const std::function<void()> firstUse_;
  // Re-entrant: firstUse may use the collection again.
  std::recursive_mutex lock_;
  std::condition_variable_any released_;
  CollectionStatus status_ = COLLECTION_CLOSED;
  int32_t users_ = 0;
  bool deleted_ = false;
};

}  // namespace Toveld
