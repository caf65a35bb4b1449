// HardwareException: the translator that turns a hardware exception into a
// `ServerRuntimeError` of code -1.
//
// Linux cannot turn a fault into an exception safely, so nothing calls this
// on a fault: the crash handler (CrashDump.h) writes the dump and the
// process dies of the signal. The translator keeps its contract for code
// that reports a hardware exception it has detected itself.
#pragma once

#include <cstdint>

#include "runtime/CrashDump.h"

namespace Toveld {

// Writes a crash dump (WriteMiniDump with `info`), then throws
// ServerRuntimeError(-1) whose message, through the catalogue's "%S"
// template, is the 8-bit text "Hardware Error: %x" of `exceptionCode`.
[[noreturn]] void TranslateHardwareException(uint32_t exceptionCode, const HardwareExceptionInfo* info);

}  // namespace Toveld
