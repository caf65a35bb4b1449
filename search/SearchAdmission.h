// SearchAdmission: how many searches of one collection run at once.
//
// A search enters with the collection's limit and waits, without a
// time-out, while that many searches are running; the ticket it gets back
// lets a waiter in when it goes, however the search ends. The limit is
// read whenever a search enters and again whenever a waiting one wakes, so
// a waiter always goes by the limit as it is then: one that began to wait
// under a lower limit is not held back by it once the limit is raised
// (LimitChanged wakes every waiter to read it), and a lowered limit holds
// back the searches that come after it. Every waiter goes by the same
// limit, so the one a leaving search wakes can always take the place that
// became free.
//
// Thread-safety: any number of threads may enter at once; a ticket belongs
// to the thread that entered. The limit is read under the admission's
// lock, so it must not take a lock of its own that a search may hold.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/Condition.h"
#include "runtime/Mutex.h"

namespace Toveld {

class SearchAdmission {
 public:
  // One admitted search; leaving is its destruction.
  class Ticket {
   public:
    explicit Ticket(SearchAdmission& admission) : admission_(admission) {}
    ~Ticket() { admission_.Leave(); }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

   private:
    SearchAdmission& admission_;
  };

  // The current limit of searches at once (below 1 counts as 1).
  using Limit = std::function<int32_t()>;

  SearchAdmission() = default;
  SearchAdmission(const SearchAdmission&) = delete;
  SearchAdmission& operator=(const SearchAdmission&) = delete;

  // Waits until fewer than `limit()` searches run, then counts the caller
  // as running.
  [[nodiscard]] Ticket Enter(const Limit& limit);

  // The limit changed: every waiter reads it again.
  void LimitChanged();

  // Searches running, and callers waiting to run, now.
  int32_t Running();
  int32_t Waiting();

 private:
  void Leave();

  Mutex mutex_;
  Condition condition_;
  int32_t running_ = 0;
  int32_t waiting_ = 0;
};

}  // namespace Toveld
