#include "runtime/Log.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

thread_local LogSink* currentSink = nullptr;

constexpr size_t kMaxGeneralLogText = 2047;

// General-log state. The mutex is never destroyed (trivial destructor), so
// objects destroyed late at exit may still log: once the exit handler has
// closed the file, `closedAtExit` makes every further line a no-op.
constinit std::mutex generalLogMutex;
FILE* generalLogFile = nullptr;
bool closedAtExit = false;
bool exitHandlerRegistered = false;

void CloseGeneralLogAtExit() {
  std::lock_guard lock(generalLogMutex);
  if (generalLogFile != nullptr) std::fclose(generalLogFile);
  generalLogFile = nullptr;
  closedAtExit = true;
}

// REQUIRES: generalLogMutex held. False when the line must be dropped.
bool OpenGeneralLogLocked() {
  if (generalLogFile != nullptr) return true;
  if (closedAtExit) return false;
  std::string path;
  try {
    // Making the directories can fail (no memory): the line is dropped.
    path = ToUtf8String(ServerDirectories::Instance().GetLogsDir()) + "Toveld.log";
  } catch (const std::exception&) {
    return false;
  }
  generalLogFile = std::fopen(path.c_str(), "ae");
  if (generalLogFile == nullptr) return false;
  if (!exitHandlerRegistered) {
    exitHandlerRegistered = true;
    std::atexit(CloseGeneralLogAtExit);
  }
  return true;
}

}  // namespace

LogSink* GetThreadLogSink() { return currentSink; }
void SetThreadLogSink(LogSink* sink) { currentSink = sink; }

void OutputToLogV(int level, std::string_view format, FormatArgs args) {
  if (LogSink* sink = currentSink) sink->LogV(level, format, args);
}

std::string LogTimeOfDay(const struct timespec& now) {
  struct tm local {};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  const unsigned millis = static_cast<unsigned>(now.tv_nsec / 1000000);
  return Format("%02d:%02d:%02d.%u", local.tm_hour, local.tm_min, local.tm_sec, millis);
}

std::string GeneralLogPrefix(const struct timespec& now) { return LogTimeOfDay(now) + ":"; }

void WriteGeneralLog(std::string_view format, FormatArgs args) {
  std::string text;
  try {
    text = FormatV(format, args);
  } catch (const std::exception&) {
    return;  // out of memory: the line is lost, the caller is not
  }
  if (text.size() > kMaxGeneralLogText) text.resize(kMaxGeneralLogText);

  std::lock_guard lock(generalLogMutex);
  if (!OpenGeneralLogLocked()) return;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::string prefix = GeneralLogPrefix(now);
  std::fwrite(prefix.data(), 1, prefix.size(), generalLogFile);
  std::fwrite(text.data(), 1, text.size(), generalLogFile);
  std::fputc('\n', generalLogFile);
  std::fflush(generalLogFile);
}

void ResetGeneralLogForTesting() {
  std::lock_guard lock(generalLogMutex);
  if (generalLogFile != nullptr) std::fclose(generalLogFile);
  generalLogFile = nullptr;
  closedAtExit = false;
  exitHandlerRegistered = false;
}

}  // namespace Toveld
