// SearchAdmission: how many searches of one collection run at once.
//
// A search enters with the collection's current limit and waits, without a
// time-out, while that many searches are running; the ticket it gets back
// lets the next waiter in when it goes, however the search ends. The limit
// is read by each caller, so a lowered limit holds back only later
// searches.
//
// Thread-safety: any number of threads may enter at once; a ticket belongs
// to the thread that entered.
#pragma once

#include <cstdint>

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

  SearchAdmission() = default;
  SearchAdmission(const SearchAdmission&) = delete;
  SearchAdmission& operator=(const SearchAdmission&) = delete;

  // Waits until fewer than `limit` searches run (a limit below 1 counts as
  // 1), then counts the caller as running.
  [[nodiscard]] Ticket Enter(int32_t limit);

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
