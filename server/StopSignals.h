// StopSignals: SIGTERM and SIGINT, the stop request of the server process.
//
// The signals are blocked in `main` before any thread exists, so every
// thread inherits the block and none of them is interrupted; one waiting
// thread then takes them one at a time and calls the stop handler for each.
// A signal that arrives before the waiter starts stays pending and is taken
// as soon as it does.
#pragma once

namespace Toveld {

// Blocks SIGTERM and SIGINT in the calling thread. REQUIRES: no other
// thread exists yet.
void BlockStopSignals();

// Starts the waiting thread on the first call after BlockStopSignals; does
// nothing otherwise (a process that did not block the signals keeps their
// default actions). `onStop` runs on the waiting thread.
void StartStopSignalWaiter(void (*onStop)());

}  // namespace Toveld
