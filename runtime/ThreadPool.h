// ThreadPool<W, J>: a pool of worker threads with a manager thread that grows
// it while queued work waits and trims it while workers idle.
//
// Plain jobs (`AddJob`) run first in, first out on at most `maxThreads`
// workers. The manager starts a worker when a job has waited `growDelayMs`
// with every worker busy, one at a time, up to `maxThreads`; every `periodMs`
// it retires part of the idle workers beyond `maxIdleThreads` (half the excess
// plus one per period) while more than `minThreads` exist. `initialThreads`
// workers start with the manager.
//
// Job groups (`AddJobGroup`). A plain job must never wait for another job of
// the pool, directly or through something it waits for: when every worker
// runs a job that waits for one still queued, nothing moves. Jobs that wait
// for other jobs go in a group: every job of a group starts at once, on an
// idle worker or on a worker started for it (even past `maxThreads`), and
// workers running group jobs do not count against `maxThreads`, so plain jobs
// always keep their workers. A group job may therefore wait for its siblings
// (the partition jobs of one search meeting at barriers), for plain jobs, and
// for jobs of other groups (a background flush or optimize that queues one
// job per partition and waits for them, or waits for the add jobs ahead of
// it: queue it as a group of one). A worker beyond `maxThreads` ends when its
// group job ends. Groups bound their threads only by what their callers admit.
// A group that cannot have all its workers (no thread to be had) starts no
// job at all: its jobs are dropped and the caller gets the failure.
//
// Workers. W is the per-worker state: each worker makes one W on its own
// thread when it starts (before its first job) and destroys it on that
// thread when it ends; it hands every job it runs to it. W provides
//   W() noexcept;                      // make the worker's state
//   void RunJob(J& job);               // run one job with that state
//   static void DropJob(J& job) noexcept;  // complete a job that never ran
// A job whose RunJob throws is written to the general log and dropped.
//
// Stopping. `Stop` drops every queued job (each through DropJob, so waiters
// on it wake) and every job added later; running jobs finish, then the
// workers and the manager end. `WaitStopped` waits for all of them. If some
// do not end in time, the pool's destruction leaves them the state they use;
// it is freed when the last of them ends. `WaitIdle` waits, without
// stopping anything, until no job is queued or running: at shutdown, jobs
// that still use what the owner is about to free finish first.
//
// Threads. Every thread (the manager, each worker) is started through the
// pool's `ThreadStarter`: by default a `std::thread`; a test may give one
// that fails.
//
// Thread-safety: every public operation may be called from any thread,
// including from jobs of the pool. One lock guards the pool's state; jobs
// run outside it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/sync/WaitTimeout.h"
#include "runtime/Condition.h"
#include "runtime/DroppedException.h"
#include "runtime/Mutex.h"

namespace Toveld {

template <typename W, typename J>
class ThreadPool {
  static_assert(std::is_nothrow_default_constructible_v<W>, "a worker's state is made without failing");

 public:
  // Runs `body` on a new thread, or raises (std::system_error when the
  // system has no thread to give).
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

  // The pool starts with no thread; `Start` starts the manager. Without a
  // `starter`, threads are started as `std::thread`s.
  ThreadPool(uint32_t initialThreads, uint32_t minThreads, uint32_t maxThreads, uint32_t maxIdleThreads,
             uint32_t periodMs, uint32_t growDelayMs, ThreadStarter starter = nullptr)
      : state_(std::make_shared<State>(
            Settings{initialThreads, minThreads, maxThreads, maxIdleThreads, periodMs, growDelayMs},
            starter ? std::move(starter) : [](std::function<void()> body) { return std::thread(std::move(body)); })) {}

  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Stops the pool and waits for nothing more: threads that have ended are
  // joined; those still running keep the shared state alive until they end.
  ~ThreadPool() {
    Stop();
    std::vector<std::thread> ended;
    {
      MutexGuard guard(state_->lock);
      TakeEnded(*state_, ended);
      for (std::thread& t : state_->running) t.detach();
      if (state_->manager.joinable()) {
        if (state_->exited) {
          ended.push_back(std::move(state_->manager));
        } else {
          state_->manager.detach();
        }
      }
    }
    for (std::thread& t : ended) t.join();
  }

  // Starts the manager thread. Later calls do nothing. When the thread cannot
  // be started the pool stays without a manager (plain jobs then wait).
  void Start() {
    MutexGuard guard(state_->lock);
    if (state_->managerStarted) return;
    try {
      state_->manager = state_->startThread([state = state_] { ManagerMain(state); });
      state_->managerStarted = true;
      state_->exited = false;
    } catch (...) {
      // Out of resources; nothing else to do.
    }
  }

  // Queues a plain job. After Stop the job is dropped at once.
  void AddJob(J job) {
    bool queued = false;
    bool wakeWorker = false;
    {
      MutexGuard guard(state_->lock);
      State& s = *state_;
      if (!s.stop) {
        s.queue.push_back(std::move(job));
        // An idle worker takes the job at once, without a round through the
        // manager, which only has to grow the pool when the queued jobs
        // outnumber the idle workers.
        const uint32_t idle = Idle(s);
        if (s.queue.size() > idle) s.queueCond.Signal();
        wakeWorker = idle > 0;
        queued = true;
      }
    }
    if (!queued) {
      W::DropJob(job);
      return;
    }
    // Given once the lock is free, so that the woken worker takes the job
    // at once instead of blocking on the lock (see AddJobGroup). None is
    // lost: an idle worker registered as a waiter before it let the lock go.
    if (wakeWorker) state_->workerCond.Signal();
  }

  // Starts every job of `jobs` at once (see the header). After Stop the jobs
  // are dropped at once. When a worker the group needs cannot be started,
  // every job of the group is dropped and what the thread's start raised
  // passes to the caller; workers started for the group stay as idle ones.
  void AddJobGroup(std::vector<J> jobs) {
    std::exception_ptr failure;
    bool queued = false;
    size_t wakeUps = 0;
    {
      MutexGuard guard(state_->lock);
      State& s = *state_;
      if (!s.stop) {
        const uint32_t idle = Idle(s);
        for (J& job : jobs) s.groupQueue.push_back(std::move(job));
        try {
          // Idle workers take group jobs before anything else; the rest get
          // workers of their own.
          const size_t waiting = s.groupQueue.size();
          for (size_t n = waiting; n > idle; --n) StartWorker(state_);
          wakeUps = std::min<size_t>(waiting, idle);
          queued = true;
        } catch (...) {
          // No job of the group can have been taken while the lock is held,
          // so none has started: the group goes whole, its jobs last in the
          // queue.
          failure = std::current_exception();
          const auto first = s.groupQueue.end() - static_cast<std::ptrdiff_t>(jobs.size());
          std::move(first, s.groupQueue.end(), jobs.begin());
          s.groupQueue.erase(first, s.groupQueue.end());
        }
      }
    }
    if (queued) {
      // One wake-up per job an idle worker is to take, given once the lock
      // is free, so that a woken worker takes it at once instead of blocking
      // on it until the caller lets go (a second wake-up). None is lost: a
      // worker that found no job before this group was queued was already
      // waiting when the caller took the lock, and a later one finds the
      // jobs. A broadcast would wake every idle worker for a few jobs.
      for (; wakeUps > 0; --wakeUps) state_->workerCond.Signal();
      return;
    }
    for (J& job : jobs) W::DropJob(job);
    if (failure) std::rethrow_exception(failure);
  }

  // Asks the manager and the workers to end and drops every queued job.
  void Stop() {
    std::deque<J> dropped;
    {
      MutexGuard guard(state_->lock);
      State& s = *state_;
      s.stop = true;
      dropped.swap(s.queue);
      for (J& job : s.groupQueue) dropped.push_back(std::move(job));
      s.groupQueue.clear();
      s.queueCond.Signal();
      s.takenCond.Signal();
      s.workerCond.Broadcast();
      if (IdleAndEmpty(s)) s.idleCond.Broadcast();
    }
    for (J& job : dropped) W::DropJob(job);
  }

  // Waits at most `timeoutMs` until the manager and every worker have ended
  // (each worker's state destroyed). True when they all have.
  bool WaitStopped(uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::thread> ended;
    bool done;
    {
      MutexGuard guard(state_->lock);
      State& s = *state_;
      while (!(done = s.exited && s.running.empty())) {
        uint32_t wait = kInfinite;
        if (timeoutMs != kInfinite) {
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
          if (left.count() <= 0) break;
          wait = static_cast<uint32_t>(left.count());
        }
        s.endedCond.Wait(s.lock, wait);
      }
      TakeEnded(s, ended);
      if (s.exited && s.manager.joinable()) ended.push_back(std::move(s.manager));
    }
    for (std::thread& t : ended) t.join();
    return done;
  }

  // Waits at most `timeoutMs` (kInfinite: without limit) until no plain or
  // group job is queued or running; jobs that running jobs add are waited
  // for too. True when the pool was idle. Nothing stops: jobs added later
  // run as usual. REQUIRES: not called from a job of this pool (it would
  // wait for itself).
  bool WaitIdle(uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    MutexGuard guard(state_->lock);
    State& s = *state_;
    while (!IdleAndEmpty(s)) {
      uint32_t wait = kInfinite;
      if (timeoutMs != kInfinite) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        wait = static_cast<uint32_t>(left.count());
      }
      s.idleCond.Wait(s.lock, wait);
    }
    return true;
  }

  // Workers that can take jobs now (for monitoring and tests).
  uint32_t GetThreadCount() const {
    MutexGuard guard(state_->lock);
    return state_->threads;
  }

  // Plain jobs queued that no worker has taken yet.
  size_t GetQueuedJobCount() const {
    MutexGuard guard(state_->lock);
    return state_->queue.size();
  }

 private:
  struct Settings {
    uint32_t initialThreads, minThreads, maxThreads, maxIdleThreads, periodMs, growDelayMs;
  };

  // Everything the manager and the workers use; they share its ownership with
  // the pool object.
  struct State {
    State(Settings s, ThreadStarter starter) : settings(s), startThread(std::move(starter)) {}

    Mutex lock;  // guards every field below
    std::deque<J> queue;       // plain jobs, oldest first
    std::deque<J> groupQueue;  // group jobs not yet taken
    Condition queueCond;   // the manager's alone: a job queued, the queue emptied, a worker left, stop
    Condition workerCond;  // for the workers: work, stop or retirement
    Condition takenCond;   // for the manager: a worker took a job or left
    Condition endedCond;   // for WaitStopped: a worker or the manager ended
    Condition idleCond;    // for WaitIdle: no job queued or running any more
    const Settings settings;
    const ThreadStarter startThread;
    bool stop = false;
    uint32_t threads = 0;    // workers able to take jobs
    uint32_t busy = 0;       // workers running a plain job
    uint32_t groupBusy = 0;  // workers running a group job
    uint32_t retire = 0;     // idle workers asked to end
    bool managerStarted = false;
    bool exited = true;  // no manager runs
    std::thread manager;
    std::list<std::thread> running;  // worker threads not yet ended
    std::list<std::thread> ended;    // ended worker threads, not yet joined
  };
  using StatePtr = std::shared_ptr<State>;

  static uint32_t Idle(const State& s) { return s.threads - s.busy - s.groupBusy; }
  // No job queued or running.
  static bool IdleAndEmpty(const State& s) {
    return s.queue.empty() && s.groupQueue.empty() && s.busy == 0 && s.groupBusy == 0;
  }
  // Workers that count against maxThreads.
  static uint32_t PlainWorkers(const State& s) { return s.threads - s.groupBusy; }
  // More plain workers than allowed once a group's extra workers are free.
  static bool Overflow(const State& s) { return s.groupQueue.empty() && PlainWorkers(s) > s.settings.maxThreads; }

  static uint32_t MsSince(std::chrono::steady_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t);
    return static_cast<uint32_t>(std::min<int64_t>(ms.count(), UINT32_MAX - 1));
  }

  // REQUIRES: lock held. When no thread can be started, nothing changes and
  // what the start raised passes on.
  static void StartWorker(const StatePtr& state) {
    State& s = *state;
    s.running.emplace_back();
    const auto self = std::prev(s.running.end());
    try {
      *self = s.startThread([state, self] { WorkerMain(state, self); });
    } catch (...) {
      s.running.erase(self);
      throw;
    }
    ++s.threads;
  }

  // StartWorker for the manager, which grows the pool again later when no
  // thread can be had now.
  static void TryStartWorker(const StatePtr& state) {
    try {
      StartWorker(state);
    } catch (...) {
    }
  }

  // REQUIRES: lock held.
  static void TakeEnded(State& s, std::vector<std::thread>& out) {
    for (std::thread& t : s.ended) {
      if (t.joinable()) out.push_back(std::move(t));
    }
    s.ended.clear();
  }

  // REQUIRES: lock held.
  static void Trim(State& s) {
    const uint32_t idle = Idle(s);
    if (PlainWorkers(s) > s.settings.minThreads && idle > s.settings.maxIdleThreads) {
      s.retire = (idle - s.settings.maxIdleThreads) / 2 + 1;
      s.workerCond.Broadcast();
    }
  }

  static void ManagerMain(StatePtr state) {
    State& s = *state;
    const Settings& p = s.settings;
    std::vector<std::thread> ended;
    s.lock.Lock();
    // A pool stopped (or already destroyed) before the manager first ran
    // gets no worker: no one would be left to join it.
    for (uint32_t i = 0; i < p.initialThreads && !s.stop; ++i) TryStartWorker(state);
    auto lastTrim = std::chrono::steady_clock::now();
    for (;;) {
      if (!s.ended.empty()) {
        // Ended workers no longer take the lock, so they are joined at once.
        TakeEnded(s, ended);
        for (std::thread& t : ended) t.join();
        ended.clear();
      }
      if (MsSince(lastTrim) >= p.periodMs) {
        Trim(s);
        lastTrim = std::chrono::steady_clock::now();
      }
      // Wait for work, but not past the next trim.
      bool trimDue = false;
      while (s.queue.empty() && !s.stop) {
        const uint32_t elapsed = MsSince(lastTrim);
        if (elapsed >= p.periodMs) {
          trimDue = true;
          break;
        }
        s.queueCond.Wait(s.lock, p.periodMs - elapsed);
      }
      if (s.stop) break;
      if (trimDue) continue;
      s.workerCond.Signal();  // one worker is to take the oldest job
      if (Idle(s) == 0) {
        if (PlainWorkers(s) >= p.maxThreads) {
          // Full: the busy workers take the queued jobs as they finish. Wait
          // for the queue to empty, a worker to leave, or the next trim.
          for (;;) {
            const uint32_t elapsed = MsSince(lastTrim);
            if (elapsed >= p.periodMs || s.stop || s.queue.empty() || PlainWorkers(s) < p.maxThreads) break;
            s.queueCond.Wait(s.lock, p.periodMs - elapsed);
          }
          continue;
        }
        if (!s.takenCond.Wait(s.lock, p.growDelayMs)) continue;  // a worker took a job meanwhile
        if (s.stop || s.queue.empty() || Idle(s) > 0) continue;
        TryStartWorker(state);
      }
      // An idle or new worker takes the job (or a group job, or leaves).
      s.takenCond.Wait(s.lock);
    }
    s.workerCond.Broadcast();
    s.exited = true;
    s.endedCond.Broadcast();
    s.lock.Unlock();
  }

  static void WorkerMain(StatePtr state, typename std::list<std::thread>::iterator self) {
    State& s = *state;
    {
      W worker;
      s.lock.Lock();
      WorkerLoop(s, worker);
      s.lock.Unlock();
    }
    // The worker's state is gone; only now may WaitStopped see it ended.
    MutexGuard guard(s.lock);
    s.ended.splice(s.ended.end(), s.running, self);
    s.endedCond.Broadcast();
  }

  // Runs jobs until the worker is to end. REQUIRES: lock held on entry; held
  // again on return, with the worker no longer counted in `threads`.
  static void WorkerLoop(State& s, W& worker) {
    for (;;) {
      while (s.queue.empty() && s.groupQueue.empty() && !s.stop && s.retire == 0 && !Overflow(s)) {
        s.workerCond.Wait(s.lock);
      }
      if (s.stop) break;
      if (!s.groupQueue.empty()) {
        J job = std::move(s.groupQueue.front());
        s.groupQueue.pop_front();
        ++s.groupBusy;
        s.takenCond.Signal();
        RunUnlocked(s, worker, job);
        --s.groupBusy;
        if (IdleAndEmpty(s)) s.idleCond.Broadcast();
        continue;
      }
      if (s.retire > 0) {
        --s.retire;
        break;
      }
      if (Overflow(s)) break;
      J job = std::move(s.queue.front());
      s.queue.pop_front();
      ++s.busy;
      // Only the manager waits on queueCond: a signal reaches it without
      // holding this worker, and the lock, until it has woken.
      if (s.queue.empty()) s.queueCond.Signal();
      s.takenCond.Signal();
      RunUnlocked(s, worker, job);
      --s.busy;
      if (IdleAndEmpty(s)) s.idleCond.Broadcast();
    }
    --s.threads;
    // The manager may be waiting for this worker to take a job, or for a
    // worker to leave so it can grow again.
    s.takenCond.Signal();
    s.queueCond.Signal();
  }

  // REQUIRES: lock held; held again on return. The job's reference is
  // dropped outside the lock.
  static void RunUnlocked(State& s, W& worker, J& job) {
    s.lock.Unlock();
    try {
      worker.RunJob(job);
    } catch (...) {
      LogDroppedException("Thread pool job");
      W::DropJob(job);
    }
    job = J();
    s.lock.Lock();
  }

  StatePtr state_;
};

}  // namespace Toveld
