#include "runtime/java/JavaNativeGate.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace Toveld {

namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable left;
  int inside = 0;
  std::optional<ServerRuntimeError> closed;
  // Set (under the mutex, after `closed`) when CloseJavaNatives stopped
  // waiting for the calls inside; read without it on every call out.
  std::atomic<bool> leftBehind{false};
};

// Never destroyed: natives may still arrive while the process exits.
Gate& TheGate() {
  static Gate* const gate = new Gate;
  return *gate;
}

}  // namespace

JavaNativeCall::JavaNativeCall() {
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mutex);
  if (gate.closed) throw *gate.closed;
  ++gate.inside;
  entered_ = true;
}

JavaNativeCall::JavaNativeCall(std::nothrow_t) noexcept {
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mutex);
  if (gate.closed) return;
  ++gate.inside;
  entered_ = true;
}

JavaNativeCall::~JavaNativeCall() {
  if (!entered_) return;
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mutex);
  if (--gate.inside == 0) gate.left.notify_all();
}

bool CloseJavaNatives(const ServerRuntimeError& reason, std::chrono::milliseconds limit) {
  Gate& gate = TheGate();
  std::unique_lock lock(gate.mutex);
  if (!gate.closed) gate.closed = reason;
  if (gate.left.wait_for(lock, limit, [&] { return gate.inside == 0; })) return true;
  gate.leftBehind = true;
  return false;
}

void ThrowIfLeftBehindByTheStop() {
  Gate& gate = TheGate();
  if (!gate.leftBehind.load()) return;
  std::lock_guard lock(gate.mutex);
  if (gate.leftBehind.load()) throw *gate.closed;
}

void ReopenJavaNativesForTesting() {
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mutex);
  gate.closed.reset();
  gate.leftBehind = false;
}

}  // namespace Toveld
