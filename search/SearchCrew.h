// SearchCrew: the threads that share the work of one search: the calling
// thread and up to `helpers` workers of the shared pool.
//
// The search hands the crew one step at a time (`Run`): a number of tasks
// (one a partition, one a word list, ...) that may run in any order and at
// the same time. Every member of the crew, the caller included, takes a
// task while any is left; the caller then waits only for tasks already
// running on a helper. So a step never waits for a worker to wake or to be
// given a thread: with no helper at all (none asked, the pool busy, or the
// pool stopped before they ran) the caller runs every task itself. Between
// steps the caller merges what the tasks wrote, alone.
//
// The caller runs index 0 first. A helper runs first the index it ran
// first in the last step of the same size it served (at first, the index
// its number picks: a helper thread keeps one number for its life) when
// nobody has claimed it, else the next free one, which it then keeps: the
// steps of a search, and the next searches, so give a partition to the
// same thread, whose caches still hold its data.
//
// The helpers are plain jobs of the pool, queued when the crew is made
// (the caller queues the first, which queues the others, so the caller
// pays at most one wake-up): a helper waits only for the caller's next step, never
// for another job, and nobody waits for a helper to start, so a busy pool
// only leaves the caller more of the work. A helper that finds no task
// spins (yielding its processor now and then) while the step's other tasks
// run and briefly after the step has ended, for the next step; then it
// sleeps. When the crew goes, its helpers linger a moment (half a
// millisecond) for the next crew of the same pool, which takes them before
// it queues any (under load searches follow each other closely, and a
// sleeping worker's wake-up costs the caller tens of microseconds); then
// they return to the pool. A helper that starts after its crew is gone
// goes straight to lingering (the state it uses is shared with it). Tasks
// run with the log sink of the thread that made the crew.
//
// Thread-safety: Run is called by one thread at a time (the search's); the
// tasks of a step run concurrently and must not write the same data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "runtime/Ref.h"
#include "runtime/ThreadPoolThread.h"

namespace Toveld {

class SearchCrew {
 public:
  // The most tasks one step may have.
  static constexpr size_t kMaxTasks = 0xFFFF;

  // Queues `helpers` helpers on `pool` (none when `pool` is null or
  // `helpers` is not above 0). A pool that drops them (it stopped) is no
  // error: the caller then runs every task.
  SearchCrew(SharedThreadPool* pool, int32_t helpers);
  ~SearchCrew();
  SearchCrew(const SearchCrew&) = delete;
  SearchCrew& operator=(const SearchCrew&) = delete;

  // Runs task(i) for every i in [0, count) on the crew and returns once
  // every one has ended. When tasks raised, every task still runs and the
  // error of the lowest i then passes to the caller.
  // REQUIRES: count <= kMaxTasks.
  void Run(size_t count, const std::function<void(size_t)>& task);

 private:
  struct State;
  class Helper;
  class Lobby;

  Ref<State> state_;
  bool hasHelpers_ = false;
};

}  // namespace Toveld
