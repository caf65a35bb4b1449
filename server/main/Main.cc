// The server program, `toveld`.
#include "runtime/CrashDump.h"
#include "runtime/FreedMemory.h"
#include "server/CommandLine.h"
#include "server/ProcessEntry.h"
#include "server/StopSignals.h"

int main(int argc, char** argv) {
  // All before any thread exists: every thread inherits the blocked stop
  // signals, the crash handler is in place before anything can fault, and
  // no thread has an arena of its own yet.
  Toveld::InstallCrashHandler();
  Toveld::BlockStopSignals();
  Toveld::BoundAllocatorArenas();
  return WinMain(Toveld::ArgumentsOf(argc, argv));
}
