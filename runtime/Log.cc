#include "runtime/Log.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <vector>

#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

thread_local LogSink* currentSink = nullptr;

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

bool IsControl(uint32_t c) { return c < 0x20 || c == 0x7F; }

constexpr char kHexDigits[] = "0123456789ABCDEF";

template <typename Text>
void AppendPercentEncoded(Text& out, unsigned byte) {
  out.push_back('%');
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

// Whether a wide text needs a copy for the log, and the copy.
bool NeedsEscape(WStringView text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsControl(text[i]) || EscapedByteAt(text, i) >= 0) return true;
  }
  return false;
}

WString EscapedForLog(WStringView text) {
  WString out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const int byte = EscapedByteAt(text, i);
    if (byte >= 0) {
      AppendPercentEncoded(out, static_cast<unsigned>(byte));
    } else if (IsControl(text[i])) {
      AppendPercentEncoded(out, text[i]);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The length of the UTF-8 sequence at `i` that needs no escape; 0 when the
// byte there is a control character or starts no well-formed sequence.
size_t PlainSequence(std::string_view text, size_t i) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) return IsControl(b) ? 0 : 1;
  size_t length = 0;
  while (i + length < text.size() && length < 4) {
    ++length;
    if (IsWellFormedUtf8(text.substr(i, length))) return length;
  }
  return 0;
}

bool NeedsEscape(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = PlainSequence(text, i);
    if (length == 0) return true;
    i += length;
  }
  return false;
}

std::string EscapedForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const size_t length = PlainSequence(text, i);
    if (length == 0) {
      AppendPercentEncoded(out, static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

// The format without the line ends at its end, its other control
// characters percent-encoded ("%%09" in a format writes "%09").
std::string OneLineFormat(std::string_view format) {
  while (!format.empty() && (format.back() == '\n' || format.back() == '\r')) format.remove_suffix(1);
  std::string out;
  out.reserve(format.size() + 8);
  for (const char c : format) {
    if (IsControl(static_cast<unsigned char>(c))) {
      out.push_back('%');
      AppendPercentEncoded(out, static_cast<unsigned char>(c));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool HasControl(std::string_view text) {
  for (const char c : text) {
    if (IsControl(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

}  // namespace

std::string FormatLogLine(std::string_view format, FormatArgs args) {
  // Only the texts that need it are copied; the copies live until the line
  // is formatted.
  std::vector<FormatArg> escaped(args.begin(), args.end());
  std::vector<WString> wideCopies;
  std::vector<std::string> narrowCopies;
  wideCopies.reserve(args.size());
  narrowCopies.reserve(args.size());
  for (FormatArg& arg : escaped) {
    if (arg.kind() == FormatArg::Kind::Wide && arg.wide() != nullptr) {
      const WStringView text(arg.wide(), arg.length());
      if (NeedsEscape(text)) arg = FormatArg(wideCopies.emplace_back(EscapedForLog(text)));
    } else if (arg.kind() == FormatArg::Kind::Narrow && arg.narrow() != nullptr) {
      const std::string_view text(arg.narrow(), arg.length());
      if (NeedsEscape(text)) arg = FormatArg(narrowCopies.emplace_back(EscapedForLog(text)));
    }
  }
  const FormatArgs escapedArgs(escaped.data(), escaped.size());
  if (HasControl(format)) return FormatV(OneLineFormat(format), escapedArgs);
  return FormatV(format, escapedArgs);
}

void BoundLogText(std::string& text) {
  if (text.size() <= kMaxLogTextBytes) return;
  const size_t size = text.size();
  size_t end = kMaxLogTextBytes;
  // Back up to the lead byte of the sequence the bound cuts, and before a
  // '%' that one of the two bytes before the bound holds, so that no
  // character and no escape ("%E9") is left in part.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  for (const size_t back : {size_t{1}, size_t{2}}) {
    if (end >= back && text[end - back] == '%') {
      end -= back;
      break;
    }
  }
  text.resize(end);
  text += " [the line is cut here: it has " + std::to_string(size) + " bytes]";
}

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
  return Format("%02d:%02d:%02d.%03u", local.tm_hour, local.tm_min, local.tm_sec, millis);
}

std::string GeneralLogPrefix(const struct timespec& now) { return LogTimeOfDay(now) + ":"; }

void WriteGeneralLog(std::string_view format, FormatArgs args) {
  std::string text;
  try {
    text = FormatLogLine(format, args);
    BoundLogText(text);
  } catch (const std::exception&) {
    return;  // out of memory: the line is lost, the caller is not
  }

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
