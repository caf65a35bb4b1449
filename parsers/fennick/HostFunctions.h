// HostFunctions: the host's functions this library keeps from the latest
// ToveldInitializeDLL, and the library's ways of using them.
//
// Each function is stored on its own and read atomically: a later load of
// the library may store a new table while parses of an earlier load run.
// Before the first table, documents cannot be made and lines are dropped.
#pragma once

#include "parsers/ParserContract.h"

namespace Toveld {

// Keeps entries 0 to 4 of `callbacks` (the documents, the two logs and the
// temporary folder), replacing what an earlier call kept.
void StoreHostFunctions(const HostCallbacks& callbacks);

// A new empty document of the host; null when the host has none to give.
IDocument* CreateHostDocument();

// A copy of the server's temporary folder (ending with '/'); empty when the
// host has none to give.
WString HostTempDirectory();

void HostLogV(int level, const char* format, const FormatArg* args, size_t count);
void HostGeneralLogV(const char* format, const FormatArg* args, size_t count);

// One line about a parse through the parsing thread's log sink.
template <typename... Args>
void HostLog(int level, const char* format, const Args&... args) {
  const auto captured = CaptureFormatArgs(args...);
  HostLogV(level, format, captured.data(), captured.size());
}

// One line in the server's general log, for the library's own messages.
template <typename... Args>
void HostGeneralLog(const char* format, const Args&... args) {
  const auto captured = CaptureFormatArgs(args...);
  HostGeneralLogV(format, captured.data(), captured.size());
}

}  // namespace Toveld
