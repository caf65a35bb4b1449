#include "runtime/java/JavaNativeGate.h"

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

void CloseJavaNatives(const ServerRuntimeError& reason) {
  Gate& gate = TheGate();
  std::unique_lock lock(gate.mutex);
  if (!gate.closed) gate.closed = reason;
  gate.left.wait(lock, [&] { return gate.inside == 0; });
}

void ReopenJavaNativesForTesting() {
  Gate& gate = TheGate();
  std::lock_guard lock(gate.mutex);
  gate.closed.reset();
}

}  // namespace Toveld
