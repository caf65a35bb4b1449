// CrashDump: the crash dump "<program folder>/<seconds>.dmp" and the fault
// handler that writes it.
//
// There is no safe way to turn a fault into a C++ exception on Linux, so a
// fault ends the process. The handler for SIGSEGV, SIGBUS, SIGFPE and SIGILL
// runs on an alternate signal stack, writes the dump (mode 0600: the signal,
// the fault address and a backtrace), restores the signal's default action
// and raises it again, so the process dies of the signal as it would have
// without the handler. A dump that cannot be written is skipped silently.
//
// Only one dump is written at a time, process-wide: a fault on any thread
// while a dump is being written skips its own dump. Everything on the dump
// path is async-signal-safe (open, write, fchmod, close, time, readlink, and
// backtrace, whose library is loaded when the handler is installed).
//
// The handler is installed by an explicit call, never at static
// initialisation. Install it before the Java virtual machine starts: the JVM
// then installs its own handlers over these and they take precedence.
#pragma once

#include <cstdint>
#include <string_view>

namespace Toveld {

// What a hardware exception tells about itself (the Linux form of the
// exception pointers).
struct HardwareExceptionInfo {
  int signalNumber = 0;           // 0 when the exception did not come from a signal
  uint32_t code = 0;              // the signal's si_code, or the exception code
  const void* address = nullptr;  // the faulting address
};

// Installs the fault handler on the first call and, on every call, gives the
// calling thread an alternate signal stack unless it has one already (the
// stack is freed when the thread ends). Thread-safe.
void InstallCrashHandler();

// Sets the folder (ending with '/') that dump files go to; an empty folder,
// or one longer than 4095 bytes, means the program's folder, the default.
// Call before faults can happen: the handler reads it without a lock.
void SetCrashDumpFolder(std::string_view folder);

// Writes "<folder>/<seconds since 1970>.dmp", replacing a file of that name,
// unless another dump is being written. Async-signal-safe; never fails
// visibly.
void WriteMiniDump(const HardwareExceptionInfo* info);

}  // namespace Toveld
