#include "search/records/SearchCrew.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/Log.h"
#include "runtime/SpinPause.h"
#include "runtime/ThreadInfo.h"

namespace Toveld {
namespace {

// How long a helper that finds no task spins for the next step posted
// before it returns to the pool: longer than the caller's merges and
// preparations between the steps of one search and the gap between one
// client's searches, so that those never pay a wake-up, which costs tens of
// microseconds on a busy machine; short enough that an idle server soon
// spins no more.
constexpr auto kHelperSpin = std::chrono::microseconds(200);

// How long the caller, with nothing else to do, spins for the tasks of its
// step still running on helpers before it sleeps.
constexpr auto kCallerSpin = std::chrono::microseconds(100);

// How long a helper serves before it looks whether other jobs wait for the
// pool's workers (then it gives its worker back).
constexpr auto kTurn = std::chrono::milliseconds(2);

// How often a spinning thread yields its processor: a woken thread put on
// the spinner's processor waits at most that long. Not more often: a yield
// is a system call (a microsecond or more where the kernel keeps its own
// page tables), and a step posted meanwhile starts on the spinner only once
// the call returns.
constexpr auto kYieldEvery = std::chrono::microseconds(16);

// Spins until `done` holds or `spin` has passed; true when it holds. Yields
// the processor every kYieldEvery.
template <typename Done>
bool SpinUntil(Done done, std::chrono::microseconds spin) {
  auto now = std::chrono::steady_clock::now();
  const auto until = now + spin;
  auto nextYield = now + kYieldEvery;
  for (uint32_t round = 1;; ++round) {
    if (done()) return true;
    SpinPause();
    if (round % 64 != 0) continue;
    now = std::chrono::steady_clock::now();
    if (now >= until) return done();
    if (now < nextYield) continue;
    std::this_thread::yield();
    nextYield = std::chrono::steady_clock::now() + kYieldEvery;
  }
}

// A step's ticket: its generation (steps posted so far) in the high 32
// bits, its task count in bits 16 to 31 and the number of tasks taken in
// bits 0 to 15. Taking a task is one compare-and-swap of the whole, so a
// task is never taken from a step that has already ended; which index the
// taker then runs is its claim (State::Claim).
uint32_t GenerationOf(uint64_t ticket) { return static_cast<uint32_t>(ticket >> 32); }
uint32_t CountOf(uint64_t ticket) { return static_cast<uint32_t>(ticket >> 16) & 0xFFFF; }
uint32_t NextOf(uint64_t ticket) { return static_cast<uint32_t>(ticket) & 0xFFFF; }

// The number of the calling thread as a helper: 0 until it first serves a
// crew, then the same for the thread's life. The caller of a step counts
// as 0.
std::atomic<uint32_t> helpersNumbered{0};
thread_local uint32_t helperNumber = 0;

uint32_t HelperNumber() {
  if (helperNumber == 0) helperNumber = helpersNumbered.fetch_add(1, std::memory_order_relaxed) + 1;
  return helperNumber;
}

// Per step size below kRememberedSizes, the index (plus one; 0: none yet)
// the calling thread as a helper ran first in the last step of that size
// it served. Helpers whose numbers pick the same index (or the caller's 0)
// meet once; the one moved on remembers where it went, so the helpers of a
// search settle on different indexes and keep them.
constexpr size_t kRememberedSizes = 64;
thread_local std::array<uint16_t, kRememberedSizes> firstIndexBySize{};

size_t PreferredIndex(size_t count) {
  if (count < kRememberedSizes && firstIndexBySize[count] != 0) return firstIndexBySize[count] - 1u;
  return HelperNumber();
}

void RememberFirstIndex(size_t count, size_t index) {
  if (count < kRememberedSizes) firstIndexBySize[count] = static_cast<uint16_t>(index + 1);
}

// The most helpers the crews of one pool have at once: one fewer than the
// processors, which their callers also use.
int32_t MostHelpers() {
  static const int32_t most = std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()) - 1);
  return most;
}

}  // namespace

struct SearchCrew::State : Referable<AtomicCounter> {
  State(LogSink* sink, SharedThreadPool* pool) : sink(sink), pool(pool) {}

  // Takes the next task of the current step, starting from `ticket` (a
  // recent value, refreshed here); false when every task of the step is
  // taken. On success `ticket` is the value the task was taken from.
  bool Take(uint64_t& ticket) {
    while (NextOf(ticket) < CountOf(ticket)) {
      if (this->ticket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire)) return true;
    }
    return false;
  }

  bool HasTaskLeft() const {
    const uint64_t now = ticket.load(std::memory_order_relaxed);
    return NextOf(now) < CountOf(now);
  }

  // Chooses the index of a task just taken: `preferred` (modulo the
  // count) when nobody has claimed it, else the next unclaimed one after
  // it. Every task taken claims one index, so one is always left.
  size_t Claim(uint64_t taken, size_t preferred) {
    const size_t count = CountOf(taken);
    for (size_t k = preferred % count;; k = (k + 1) % count) {
      if (!claimed[k].load(std::memory_order_relaxed) && !claimed[k].exchange(true, std::memory_order_acquire)) {
        return k;
      }
    }
  }

  // Runs, as a helper, one task of the current step; false when it has none
  // left. When the step has more tasks left, `helpers` first queues another
  // helper if it has fewer than asked. The first task of a step decides
  // which index this thread runs first in steps of its size.
  bool TakeTask(PoolHelpers& helpers, const State*& servedCrew, uint32_t& servedStep);

  // Runs the task at `index`, claimed from a step of `count` tasks, keeps
  // its error and counts it ended; the last to end wakes a sleeping
  // caller.
  void RunTask(size_t index, size_t count) {
    try {
      (*task)(index);
    } catch (...) {
      errors[index] = std::current_exception();
    }
    if (ended.fetch_add(1, std::memory_order_acq_rel) + 1 != count) return;
    std::lock_guard lock(mutex);
    if (callerSleeping) stepEnded.notify_one();
  }

  LogSink* const sink;
  SharedThreadPool* const pool;
  std::atomic<uint64_t> ticket{0};
  // Tasks of the current step that have ended.
  std::atomic<uint32_t> ended{0};
  // The current step's, written by the caller before it posts the step's
  // ticket; a task's error is written only by whoever took the task.
  const std::function<void(size_t)>* task = nullptr;
  std::vector<std::exception_ptr> errors;
  // Per index of the current step: claimed by a task (the caller clears
  // them before it posts the step).
  std::vector<std::atomic<bool>> claimed;
  // Per index: the number of the helper that ran it last (0: none), so that
  // a helper serving the crew again keeps its index and the data it left in
  // its caches.
  std::vector<std::atomic<uint32_t>> ranBy;

  std::mutex mutex;
  std::condition_variable stepEnded;  // a sleeping caller waits here
  bool callerSleeping = false;        // guarded by mutex
};

// The helpers of one pool: how many its live crews want and how many there
// are. Made once per pool and never freed (a helper still serving may
// look at it when its pool has gone; a later pool at the same address
// takes it over).
struct SearchCrew::PoolHelpers {
  explicit PoolHelpers(SharedThreadPool* pool) : pool(pool) {}

  static PoolHelpers& Of(SharedThreadPool* pool) {
    static std::mutex lock;
    static auto* all = new std::vector<std::unique_ptr<PoolHelpers>>;
    std::lock_guard guard(lock);
    for (const std::unique_ptr<PoolHelpers>& helpers : *all) {
      if (helpers->pool == pool) return *helpers;
    }
    return *all->emplace_back(std::make_unique<PoolHelpers>(pool));
  }

  // Queues one more helper job when fewer helpers run or wait to start than
  // the crews want, and none waits to start already.
  void QueueWhenWanted();

  SharedThreadPool* const pool;
  // The sum over the live crews of the helpers each asked for.
  std::atomic<int32_t> wanted{0};
  // Helper jobs running, and queued but not started (at most one).
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> queued{0};
  // Helpers waiting for a step to be posted.
  std::atomic<int32_t> waiting{0};
};

bool SearchCrew::State::TakeTask(PoolHelpers& helpers, const State*& servedCrew, uint32_t& servedStep) {
  uint64_t taken = ticket.load(std::memory_order_acquire);
  if (!Take(taken)) return false;
  const size_t count = CountOf(taken);
  if (NextOf(taken) + 1 < count) helpers.QueueWhenWanted();
  // The index this thread ran in the crew's last step comes first, then the
  // one it runs first in steps of this size.
  const uint32_t me = HelperNumber();
  size_t preferred = PreferredIndex(count);
  for (size_t k = 0; k < count; ++k) {
    if (ranBy[k].load(std::memory_order_relaxed) == me) {
      preferred = k;
      break;
    }
  }
  const size_t index = Claim(taken, preferred);
  ranBy[index].store(me, std::memory_order_relaxed);
  if (servedCrew != this || GenerationOf(taken) != servedStep) {
    servedCrew = this;
    servedStep = GenerationOf(taken);
    RememberFirstIndex(count, index);
  }
  LogSinkScope scope(sink);
  RunTask(index, count);
  return true;
}

// Where crews post their steps for the helpers. A place holds a crew whose
// step may still have a task left; its caller empties it once it finds
// every task taken. A helper looking at a place counts itself among the
// place's readers while it takes its reference to the crew, and the caller
// emptying the place waits until no reader is left, so no helper ever takes
// a reference to a crew that has gone.
class SearchCrew::Board {
 public:
  static Board& Instance() {
    // Never destroyed: a helper still serving may look at it while the
    // process ends.
    static Board* board = new Board;
    return *board;
  }

  // Posts `state`'s current step; its place, or -1 when every place is
  // taken (the helpers already serving the crew still see the step).
  int32_t Post(State& state) {
    int32_t at = -1;
    for (size_t k = 0; k < places_.size() && at < 0; ++k) {
      State* none = nullptr;
      if (places_[k].state.compare_exchange_strong(none, &state, std::memory_order_seq_cst)) {
        at = static_cast<int32_t>(k);
      }
    }
    posts_.fetch_add(1, std::memory_order_seq_cst);
    return at;
  }

  void Withdraw(int32_t at) {
    if (at < 0) return;
    Place& place = places_[static_cast<size_t>(at)];
    place.state.store(nullptr, std::memory_order_seq_cst);
    // A reader is there for a few instructions, unless its thread lost its
    // processor meanwhile.
    for (uint32_t round = 1; place.readers.load(std::memory_order_seq_cst) != 0; ++round) {
      if (round % 64 == 0) {
        std::this_thread::yield();
      } else {
        SpinPause();
      }
    }
  }

  // A crew of `pool` with a task left, or null.
  Ref<State> Find(SharedThreadPool* pool) {
    for (Place& place : places_) {
      if (place.state.load(std::memory_order_relaxed) == nullptr) continue;
      place.readers.fetch_add(1, std::memory_order_seq_cst);
      Ref<State> found;
      State* state = place.state.load(std::memory_order_seq_cst);
      if (state != nullptr && state->pool == pool && state->HasTaskLeft()) found = Ref<State>(state);
      place.readers.fetch_sub(1, std::memory_order_release);
      if (found) return found;
    }
    return nullptr;
  }

  // Steps posted so far: a helper waiting for a step watches it change.
  uint64_t Posts() const { return posts_.load(std::memory_order_seq_cst); }

 private:
  struct Place {
    std::atomic<State*> state{nullptr};
    std::atomic<int32_t> readers{0};
  };

  std::array<Place, 64> places_{};
  std::atomic<uint64_t> posts_{0};
};

// One helper job: serves the steps posted by the crews of its pool until it
// has found none for kHelperSpin, or has served for kTurn while other jobs
// wait for the pool's workers.
class SearchCrew::Helper final : public ThreadInfoImplBase {
 public:
  explicit Helper(PoolHelpers& helpers) : helpers_(helpers) {}

  // A job dropped by its pool never ran: it no longer waits to start.
  ~Helper() override {
    if (!started_) helpers_.queued.fetch_sub(1, std::memory_order_acq_rel);
  }

  void Run() override {
    started_ = true;
    helpers_.running.fetch_add(1, std::memory_order_acq_rel);
    helpers_.queued.fetch_sub(1, std::memory_order_acq_rel);
    const bool turnEnded = Serve();
    helpers_.running.fetch_sub(1, std::memory_order_acq_rel);
    if (turnEnded) helpers_.QueueWhenWanted();
  }

 private:
  // Serves until no step has come for kHelperSpin (false) or its turn has
  // ended while other jobs wait (true).
  bool Serve() {
    Board& board = Board::Instance();
    auto turnEnd = std::chrono::steady_clock::now() + kTurn;
    Ref<State> last;
    const State* servedCrew = nullptr;
    uint32_t servedStep = 0;
    for (;;) {
      if (const auto now = std::chrono::steady_clock::now(); now >= turnEnd) {
        // A helper job waiting to start is no other job.
        const auto helpersQueued = static_cast<size_t>(helpers_.queued.load(std::memory_order_acquire));
        if (helpers_.pool->GetQueuedJobCount() > helpersQueued) return true;
        turnEnd = now + kTurn;
      }
      const uint64_t posts = board.Posts();
      if (last && last->TakeTask(helpers_, servedCrew, servedStep)) continue;
      if (Ref<State> found = board.Find(helpers_.pool)) {
        last = std::move(found);
        continue;
      }
      helpers_.waiting.fetch_add(1, std::memory_order_acq_rel);
      const bool posted = SpinUntil([&board, posts] { return board.Posts() != posts; }, kHelperSpin);
      helpers_.waiting.fetch_sub(1, std::memory_order_acq_rel);
      if (!posted) return false;
    }
  }

  PoolHelpers& helpers_;
  bool started_ = false;
};

void SearchCrew::PoolHelpers::QueueWhenWanted() {
  // A helper waiting for a step takes the one just posted.
  if (waiting.load(std::memory_order_acquire) > 0) return;
  const int32_t want = std::min(wanted.load(std::memory_order_acquire), MostHelpers());
  if (running.load(std::memory_order_acquire) + queued.load(std::memory_order_acquire) >= want) return;
  int32_t none = 0;
  if (!queued.compare_exchange_strong(none, 1, std::memory_order_acq_rel)) return;
  pool->AddJob(Ref<ThreadInfoImplBase>(new Helper(*this)));
}

SearchCrew::SearchCrew(SharedThreadPool* pool, int32_t helpers)
    : state_(MakeRef<State>(GetThreadLogSink(), pool)) {
  if (pool == nullptr || helpers <= 0) return;
  helpers_ = &PoolHelpers::Of(pool);
  asked_ = helpers;
  helpers_->wanted.fetch_add(asked_, std::memory_order_acq_rel);
  helpers_->QueueWhenWanted();
}

SearchCrew::~SearchCrew() {
  if (helpers_ != nullptr) helpers_->wanted.fetch_sub(asked_, std::memory_order_acq_rel);
}

void SearchCrew::Run(size_t count, const std::function<void(size_t)>& task) {
  if (helpers_ == nullptr || count <= 1) {
    std::exception_ptr first;
    for (size_t i = 0; i < count; ++i) {
      try {
        task(i);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    if (first) std::rethrow_exception(first);
    return;
  }
  State& s = *state_;
  s.task = &task;
  s.errors.assign(count, nullptr);
  if (s.claimed.size() < count) {
    s.claimed = std::vector<std::atomic<bool>>(count);
    s.ranBy = std::vector<std::atomic<uint32_t>>(count);
  }
  for (size_t i = 0; i < count; ++i) s.claimed[i].store(false, std::memory_order_relaxed);
  s.ended.store(0, std::memory_order_relaxed);
  // The caller's own first task, index 0, is taken and claimed before the
  // step is posted: no helper can move it off the thread that ran it in
  // the last step.
  s.claimed[0].store(true, std::memory_order_relaxed);
  uint64_t ticket = (uint64_t{GenerationOf(s.ticket.load(std::memory_order_relaxed)) + 1} << 32) |
                    (uint64_t{count} << 16) | 1u;
  s.ticket.store(ticket, std::memory_order_release);
  Board& board = Board::Instance();
  const int32_t place = board.Post(s);
  helpers_->QueueWhenWanted();
  {
    LogSinkScope scope(s.sink);
    s.RunTask(0, count);
    while (s.Take(ticket)) s.RunTask(s.Claim(ticket, 0), count);
  }
  board.Withdraw(place);
  WaitForHelpers(board, count);
  s.task = nullptr;
  for (const std::exception_ptr& error : s.errors) {
    if (error) std::rethrow_exception(error);
  }
}

void SearchCrew::WaitForHelpers(Board& board, size_t count) {
  State& s = *state_;
  const auto allEnded = [&s, count] { return s.ended.load(std::memory_order_acquire) == count; };
  const auto spinEnd = std::chrono::steady_clock::now() + kCallerSpin;
  const State* servedCrew = nullptr;
  uint32_t servedStep = 0;
  while (!allEnded()) {
    const uint64_t posts = board.Posts();
    if (Ref<State> other = board.Find(s.pool)) {
      other->TakeTask(*helpers_, servedCrew, servedStep);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < spinEnd) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(spinEnd - now);
      SpinUntil([&] { return allEnded() || board.Posts() != posts; }, left);
      continue;
    }
    std::unique_lock lock(s.mutex);
    s.callerSleeping = true;
    s.stepEnded.wait(lock, allEnded);
    s.callerSleeping = false;
  }
}

}  // namespace Toveld
