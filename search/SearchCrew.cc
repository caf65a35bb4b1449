#include "search/SearchCrew.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/Log.h"
#include "runtime/SpinPause.h"
#include "runtime/ThreadInfo.h"

namespace Toveld {
namespace {

// How long a helper without a task spins for the next step before it
// sleeps (longer than the caller's merges between steps), and how long the
// caller spins for the tasks still running on helpers: the short gaps
// between the steps of one search then never pay a futex wake-up, which
// costs tens of microseconds on a busy machine. A helper's spin for the next
// step starts when the current step has ended; before, it spins at most
// kStepEndSpin for the tasks still running (a long task sends it to sleep
// rather than keep a processor busy).
constexpr auto kHelperSpin = std::chrono::microseconds(300);
constexpr auto kStepEndSpin = std::chrono::microseconds(2000);
constexpr auto kCallerSpin = std::chrono::microseconds(100);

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

}  // namespace

struct SearchCrew::State : Referable<AtomicCounter> {
  explicit State(LogSink* sink) : sink(sink) {}

  // Takes the next task of the current step, starting from `ticket` (a
  // recent value, refreshed here); false when every task of the step is
  // taken. On success `ticket` is the value the task was taken from.
  bool Take(uint64_t& ticket) {
    while (NextOf(ticket) < CountOf(ticket)) {
      if (this->ticket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire)) return true;
    }
    return false;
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
  std::atomic<uint64_t> ticket{0};
  // Tasks of the current step that have ended.
  std::atomic<uint32_t> ended{0};
  std::atomic<bool> closed{false};
  // The current step's, written by the caller before it posts the step's
  // ticket; a task's error is written only by whoever took the task.
  const std::function<void(size_t)>* task = nullptr;
  std::vector<std::exception_ptr> errors;
  // Per index of the current step: claimed by a task (the caller clears
  // them before it posts the step).
  std::vector<std::atomic<bool>> claimed;

  std::mutex mutex;
  std::condition_variable stepPosted;  // sleeping helpers wait here
  std::condition_variable stepEnded;   // a sleeping caller waits here
  int32_t sleepingHelpers = 0;         // guarded by mutex
  bool callerSleeping = false;         // guarded by mutex
};

// Helpers whose crew has closed linger here a moment for the next crew of
// their pool: under load searches follow each other closely, and a helper
// still awake joins the next one at once, where a sleeping worker would
// cost the caller a wake-up of tens of microseconds.
//
// A slot is 0 when free, the helper's pool pointer with bit 0 set while a
// helper waits in it, and the adopting crew's state once taken; the crew
// adds the reference the helper takes over.
class SearchCrew::Lobby {
 public:
  static Lobby& Instance() {
    // Never destroyed: a lingering helper may still look at it while the
    // process ends.
    static Lobby* lobby = new Lobby;
    return *lobby;
  }

  // Waits at most kLinger for a crew of `pool`; its state, or null.
  Ref<State> Wait(SharedThreadPool* pool) {
    const uintptr_t waiting = reinterpret_cast<uintptr_t>(pool) | 1;
    for (std::atomic<uintptr_t>& slot : slots_) {
      uintptr_t free = 0;
      if (!slot.compare_exchange_strong(free, waiting, std::memory_order_acq_rel)) continue;
      const auto taken = [&slot, waiting] { return slot.load(std::memory_order_acquire) != waiting; };
      if (!SpinUntil(taken, kLinger)) {
        uintptr_t expected = waiting;
        if (slot.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return nullptr;
      }
      State* state = reinterpret_cast<State*>(slot.load(std::memory_order_acquire));
      slot.store(0, std::memory_order_release);
      Ref<State> adopted(state);
      RefDropReference(state);
      return adopted;
    }
    return nullptr;
  }

  // Gives up to `wanted` lingering helpers of `pool` to `state`; returns
  // how many it gave.
  int32_t Take(SharedThreadPool* pool, State& state, int32_t wanted) {
    const uintptr_t waiting = reinterpret_cast<uintptr_t>(pool) | 1;
    int32_t given = 0;
    for (std::atomic<uintptr_t>& slot : slots_) {
      if (given == wanted) break;
      uintptr_t expected = waiting;
      if (slot.load(std::memory_order_relaxed) != waiting) continue;
      RefAddReference(&state);
      if (slot.compare_exchange_strong(expected, reinterpret_cast<uintptr_t>(&state), std::memory_order_acq_rel)) {
        ++given;
      } else {
        RefDropReference(&state);
      }
    }
    return given;
  }

 private:
  static constexpr auto kLinger = std::chrono::microseconds(500);
  std::array<std::atomic<uintptr_t>, 64> slots_{};
};

// One helper: serves its crew until the crew closes, then lingers in the
// lobby for the next crew of its pool, and returns to the pool when none
// comes.
class SearchCrew::Helper final : public ThreadInfoImplBase {
 public:
  // The first helper a crew queues gets the number of helpers it is to
  // queue when it starts.
  Helper(Ref<State> state, SharedThreadPool* pool, int32_t followers)
      : state_(std::move(state)), pool_(pool), followers_(followers) {}

  void Run() override {
    // The first helper queues the others, so that the caller pays one
    // wake-up, not one a helper.
    for (int32_t k = 0; k < followers_ && !state_->closed.load(std::memory_order_acquire); ++k) {
      pool_->AddJob(Ref<ThreadInfoImplBase>(new Helper(state_, pool_, 0)));
    }
    for (Ref<State> state = std::move(state_); state; state = Lobby::Instance().Wait(pool_)) Serve(*state);
  }

 private:
  // Takes tasks while there are any and waits for the next step, until the
  // crew is closed.
  static void Serve(State& s) {
    LogSinkScope scope(s.sink);
    uint64_t ticket = s.ticket.load(std::memory_order_acquire);
    // The generation of the last step this helper took a task of; none yet.
    uint64_t servedStep = uint64_t{1} << 32;
    while (!s.closed.load(std::memory_order_acquire)) {
      if (s.Take(ticket)) {
        const size_t count = CountOf(ticket);
        const size_t index = s.Claim(ticket, PreferredIndex(count));
        if (GenerationOf(ticket) != servedStep) {
          servedStep = GenerationOf(ticket);
          RememberFirstIndex(count, index);
        }
        s.RunTask(index, count);
        continue;
      }
      const uint32_t seen = GenerationOf(ticket);
      const auto nextStep = [&s, seen] {
        return s.closed.load(std::memory_order_acquire) ||
               GenerationOf(s.ticket.load(std::memory_order_acquire)) != seen;
      };
      const auto stepEnded = [&s, &nextStep, count = CountOf(ticket)] {
        return nextStep() || s.ended.load(std::memory_order_acquire) >= count;
      };
      if (!SpinUntil(stepEnded, kStepEndSpin) || !SpinUntil(nextStep, kHelperSpin)) {
        std::unique_lock lock(s.mutex);
        ++s.sleepingHelpers;
        s.stepPosted.wait(lock, nextStep);
        --s.sleepingHelpers;
      }
      ticket = s.ticket.load(std::memory_order_acquire);
    }
  }

  Ref<State> state_;
  SharedThreadPool* pool_;
  int32_t followers_;
};

SearchCrew::SearchCrew(SharedThreadPool* pool, int32_t helpers) : state_(MakeRef<State>(GetThreadLogSink())) {
  if (pool == nullptr || helpers <= 0) return;
  hasHelpers_ = true;
  const int32_t missing = helpers - Lobby::Instance().Take(pool, *state_, helpers);
  if (missing > 0) pool->AddJob(Ref<ThreadInfoImplBase>(new Helper(state_, pool, missing - 1)));
}

SearchCrew::~SearchCrew() {
  if (!hasHelpers_) return;
  State& s = *state_;
  s.closed.store(true, std::memory_order_release);
  std::lock_guard lock(s.mutex);
  s.stepPosted.notify_all();
}

void SearchCrew::Run(size_t count, const std::function<void(size_t)>& task) {
  if (!hasHelpers_ || count <= 1) {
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
  if (s.claimed.size() < count) s.claimed = std::vector<std::atomic<bool>>(count);
  for (size_t i = 0; i < count; ++i) s.claimed[i].store(false, std::memory_order_relaxed);
  s.ended.store(0, std::memory_order_relaxed);
  // The caller's own first task, index 0, is taken and claimed before the
  // step is posted: no helper can move it off the thread that ran it in
  // the last step.
  s.claimed[0].store(true, std::memory_order_relaxed);
  uint64_t ticket = (uint64_t{GenerationOf(s.ticket.load(std::memory_order_relaxed)) + 1} << 32) |
                    (uint64_t{count} << 16) | 1u;
  s.ticket.store(ticket, std::memory_order_release);
  {
    std::lock_guard lock(s.mutex);
    if (s.sleepingHelpers > 0) s.stepPosted.notify_all();
  }
  s.RunTask(0, count);
  while (s.Take(ticket)) s.RunTask(s.Claim(ticket, 0), count);
  const auto allEnded = [&s, count] { return s.ended.load(std::memory_order_acquire) == count; };
  if (!SpinUntil(allEnded, kCallerSpin)) {
    std::unique_lock lock(s.mutex);
    s.callerSleeping = true;
    s.stepEnded.wait(lock, allEnded);
    s.callerSleeping = false;
  }
  s.task = nullptr;
  for (const std::exception_ptr& error : s.errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace Toveld
