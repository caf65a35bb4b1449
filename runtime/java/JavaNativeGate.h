// JavaNativeGate: closes the natives to Java callers when the server stops.
//
// The VM outlives the server's objects: its threads (RMI calls among them)
// can still call natives while the stop sequence destroys the collection
// manager and the other process-wide objects, and until the process ends.
// So every native runs inside a JavaNativeCall, and the stop sequence calls
// CloseJavaNatives once the crawls have ended and before it destroys
// anything: from then on a JavaNativeCall throws the error given to
// CloseJavaNatives, which the native hands to Java as a ServerException,
// and nothing of the server is reached. CloseJavaNatives waits for the
// calls already inside to leave, for a bounded time: a search can be held
// in a search filter's Java code for any time. The calls still inside then
// are left behind, and each, once it comes back from such code, ends with
// the closing error (ThrowIfLeftBehindByTheStop) instead of going on into
// objects the stop is destroying.
//
// Any thread. The gate's own state is never destroyed, so a call that
// arrives during the process's exit still finds it.
#pragma once

#include <chrono>
#include <new>

#include "runtime/ServerRuntimeError.h"

namespace Toveld {

class JavaNativeCall {
 public:
  // Throws the closing error once the natives are closed.
  JavaNativeCall();
  // For a native whose answer once the server stops is fixed (a crawl's
  // continuation test: false): enters unless the natives are closed, and
  // tells which.
  explicit JavaNativeCall(std::nothrow_t) noexcept;
  ~JavaNativeCall();
  JavaNativeCall(const JavaNativeCall&) = delete;
  JavaNativeCall& operator=(const JavaNativeCall&) = delete;

  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
};

// Closes the natives with `reason` and waits until no JavaNativeCall is
// left inside, at most `limit`: true when none is, false when some are left
// behind. Later calls keep the first reason.
bool CloseJavaNatives(const ServerRuntimeError& reason, std::chrono::milliseconds limit);

// Throws the closing error once CloseJavaNatives has left calls behind.
// Code that calls out of the server into an extension's Java code, which
// may take any time, asks before and after each such call.
void ThrowIfLeftBehindByTheStop();

// Opens the natives again; for tests that close them in a process that
// goes on.
void ReopenJavaNativesForTesting();

}  // namespace Toveld
