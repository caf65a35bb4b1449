// Log: the general log, the calling thread's current log sink, and method
// tracing.
//
// Code that works for a collection does not pass the collection around: the
// thread carries a current `LogSink` (not owned), and `OutputToLog` writes to
// whatever sink the thread has, or nowhere. The general log ("Toveld.log" in
// the logs folder) is one process-wide file; its lines never interleave.
// Formats are 8-bit printf formats; wide strings are passed with "%ls".
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "runtime/Format.h"
#include "runtime/Text.h"

namespace Toveld {

class LogSink {
 public:
  virtual ~LogSink() = default;

  template <typename... Args>
  void Log(int level, std::string_view format, const Args&... args) {
    const auto captured = CaptureFormatArgs(args...);
    LogV(level, format, FormatArgs(captured.data(), captured.size()));
  }

  // Writes one line when the sink's own level filter allows `level` (1 most
  // important, 3 method tracing). Implementations serialise their writes.
  virtual void LogV(int level, std::string_view format, FormatArgs args) = 0;
};

// The text of one log line: `format` formatted with `args`, in whose texts
// every control character (below U+0020, and U+007F), every byte of a name
// that is not UTF-8 (an escaped byte, DecodeSystemName) and every byte of
// 8-bit text that belongs to no UTF-8 sequence is written percent-encoded
// ("%0A", "%E9"): a name or URL can neither end the line early nor write
// a line of its own, and the log stays UTF-8. The format's own text is one
// line too: line ends at its end are dropped (the writer ends the line) and
// any other control character in it ("\t") is percent-encoded as well.
// Every log of the server formats its lines so.
std::string FormatLogLine(std::string_view format, FormatArgs args);

// The most bytes of a log line's text that every log writes whole.
inline constexpr size_t kMaxLogTextBytes = 65536;

// Bounds the text of one log line (as FormatLogLine makes it) for every log
// of the server: a text of at most kMaxLogTextBytes stays whole; a longer
// one keeps its beginning, cut neither inside a UTF-8 sequence nor inside a
// percent escape, and then says where it was cut and how long it was
// ("... [the line is cut here: it has 70000 bytes]").
void BoundLogText(std::string& text);

LogSink* GetThreadLogSink();
void SetThreadLogSink(LogSink* sink);

// Installs a sink for the current thread for the lifetime of the scope and
// reinstalls the previous one afterwards. Scopes nest.
class LogSinkScope {
 public:
  explicit LogSinkScope(LogSink* sink) : previous_(GetThreadLogSink()) { SetThreadLogSink(sink); }
  ~LogSinkScope() { SetThreadLogSink(previous_); }
  LogSinkScope(const LogSinkScope&) = delete;
  LogSinkScope& operator=(const LogSinkScope&) = delete;

 private:
  LogSink* previous_;
};

void OutputToLogV(int level, std::string_view format, FormatArgs args);

// Writes to the thread's current sink; does nothing when it has none.
template <typename... Args>
void OutputToLog(int level, std::string_view format, const Args&... args) {
  if (GetThreadLogSink() == nullptr) return;
  const auto captured = CaptureFormatArgs(args...);
  OutputToLogV(level, format, FormatArgs(captured.data(), captured.size()));
}

// One line into the general log: the logs folder of ServerDirectories
// followed by "Toveld.log", opened for appending on the first line (a line
// that finds it unopenable is dropped; the next one tries again) and closed
// at process exit, after which lines are dropped. Each line is the time
// prefix, the text (BoundLogText), and a newline; lines of different
// threads never interleave. Never throws.
void WriteGeneralLog(std::string_view format, FormatArgs args);

// The time of day of a log line for the given wall-clock time:
// "HH:MM:SS.mmm" in local time, the milliseconds always three digits
// ("09:05:07.042"), so that times read and sort as they are; a reader that
// takes the digits after the dot as a decimal number reads the same value
// as from the unpadded form older logs hold.
std::string LogTimeOfDay(const struct timespec& now);

// The time prefix of a general-log line: LogTimeOfDay and ':'.
std::string GeneralLogPrefix(const struct timespec& now);

// Closes the general log and forgets that it was ever opened, so that the
// next line opens the (possibly reset) logs folder anew. For tests.
void ResetGeneralLogForTesting();

template <typename... Args>
void OutputToGeneralLog(std::string_view format, const Args&... args) {
  const auto captured = CaptureFormatArgs(args...);
  WriteGeneralLog(format, FormatArgs(captured.data(), captured.size()));
}

// Logs "Entering %ls" at construction and "Leaving %ls" at destruction (also
// when the traced operation ends by an exception), both at level 3.
class MethodTrace {
 public:
  explicit MethodTrace(const WChar* name) : name_(name) { OutputToLog(3, "Entering %ls", name_); }
  ~MethodTrace() { OutputToLog(3, "Leaving %ls", name_); }
  MethodTrace(const MethodTrace&) = delete;
  MethodTrace& operator=(const MethodTrace&) = delete;

 private:
  const WChar* name_;
};

}  // namespace Toveld
