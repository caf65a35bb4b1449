// SearchCrew: the threads that share the work of one search: the calling
// thread and whichever helpers, workers of the shared pool, are free.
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
// Helpers belong to no crew: the helpers of a pool serve the steps of every
// crew of that pool, whichever has a task left, and so does a caller while
// the last tasks of its own step run on helpers. So under load a thread
// goes from one search's step to another's instead of waiting while its
// search merges or prepares, and a search whose step finds every helper
// busy runs the step itself, the cheapest way when every processor is
// taken. A helper looks at the crew it served last before the others; the
// crews post their steps on a board where the pool's helpers find them.
//
// The caller runs index 0 first. A helper runs first the index it ran in
// the crew's last step, else the index it ran first in the last step of the
// same size it served (at first, the index its number picks: a helper
// thread keeps one number for its life), when nobody has claimed it, else
// the next free one, which it then keeps: the steps of a search, and the
// next searches, so give a partition to the same thread, whose caches
// still hold its data (and which frees most cheaply what it made).
//
// How many helpers: the live crews of a pool ask for theirs (the sum, at
// most one fewer than the processors). A crew being made, or posting a step
// while no helper waits for one, queues one more helper job when fewer run
// than asked (one job at a time, so the pool's other jobs never wait behind
// many), and so does each helper taking a task of a step that has more
// tasks left (so the caller pays at most one wake-up). A helper that finds
// no task spins a short while (kHelperSpin) for the next step posted, then
// returns to the pool: no thread spins while no search runs, and under load
// only as many helpers stay as find work. A helper that has served a while
// also returns to the pool when other jobs wait for its workers (and is
// replaced, behind them), so that searches under load never keep the
// pool's workers from its other jobs. A caller with nothing left to serve
// spins a short while (kCallerSpin) for its step's last tasks, then sleeps.
// Tasks run with the log sink of the thread that made their crew.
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

  // Asks `pool` for `helpers` helpers (none when `pool` is null or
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
  struct PoolHelpers;
  class Helper;
  class Board;

  // Until every task of the current step (of `count`) has ended: serves
  // other crews' steps, spins a short while, then sleeps.
  void WaitForHelpers(Board& board, size_t count);

  Ref<State> state_;
  PoolHelpers* helpers_ = nullptr;
  int32_t asked_ = 0;
};

}  // namespace Toveld
