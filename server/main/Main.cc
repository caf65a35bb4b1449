// The server program, `toveld`.
#include "runtime/CrashDump.h"
#include "server/CommandLine.h"
#include "server/ProcessEntry.h"
#include "server/StopSignals.h"

int main(int argc, char** argv) {
  // Both before any thread exists: every thread inherits the blocked stop
  // signals, and the crash handler is in place before anything can fault.
  Toveld::InstallCrashHandler();
  Toveld::BlockStopSignals();
  return WinMain(Toveld::ArgumentsOf(argc, argv));
}
