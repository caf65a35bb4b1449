// ProcessWide<T>: the slot of one of the process's shared objects (the
// parser registry, the crawler type registry, the collection manager...):
// made by the first Get, from any thread, and destroyed only by Destroy.
//
// Nothing here runs at exit. The server destroys its objects itself, in
// the order its stop sequence states, while the threads that use them are
// still under its control; a process that never calls Destroy (a test, a
// tool) leaves the object to the end of the process, so that no exit-time
// destructor frees what another one still uses. A Get after Destroy makes
// a new object.
//
// Declare the slot as a namespace-scope object: it is constant-initialised
// and has no destructor, so it exists before any caller and after every
// exit handler.
//
// Thread-safety: Get may be called from any thread; the first calls at once
// make one object. REQUIRES for Destroy: nothing uses the object any more
// and no Get runs.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>

namespace Toveld {

template <typename T>
class ProcessWide {
 public:
  constexpr ProcessWide() = default;
  ProcessWide(const ProcessWide&) = delete;
  ProcessWide& operator=(const ProcessWide&) = delete;

  // The object, made now (with `new T`) when there is none. T's
  // construction runs under the slot's lock, so it must not ask this slot
  // again.
  T& Get() {
    T* object = object_.load(std::memory_order_acquire);
    if (object != nullptr) return *object;
    std::lock_guard guard(lock_);
    object = object_.load(std::memory_order_relaxed);
    if (object == nullptr) {
      object = new T();
      object_.store(object, std::memory_order_release);
    }
    return *object;
  }

  // The object, or null when none was made.
  T* Peek() const { return object_.load(std::memory_order_acquire); }

  // Destroys the object, if there is one.
  void Destroy() {
    T* object = nullptr;
    {
      std::lock_guard guard(lock_);
      object = object_.exchange(nullptr, std::memory_order_acq_rel);
    }
    delete object;
  }

 private:
  std::mutex lock_;
  std::atomic<T*> object_{nullptr};
};

// The slot itself is never destroyed (see above).
static_assert(std::is_trivially_destructible_v<ProcessWide<int>>);

}  // namespace Toveld
