#include "runtime/Log.h"

#include <cstdio>
#include <mutex>

namespace Toveld {
namespace {
thread_local LogSink* currentSink = nullptr;
}  // namespace

LogSink* GetThreadLogSink() { return currentSink; }
void SetThreadLogSink(LogSink* sink) { currentSink = sink; }

void OutputToLogV(int level, std::string_view format, FormatArgs args) {
  if (LogSink* sink = currentSink) sink->LogV(level, format, args);
}

void WriteGeneralLog(std::string_view format, FormatArgs args) {
  // Provisional: the general log file comes with the server directories.
  static std::mutex mutex;
  const std::string line = FormatV(format, args);
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace Toveld
