// CapturingLogSink: a LogSink that keeps every line with its level, for
// tests that check exact log texts. Install it with a LogSinkScope.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "runtime/Format.h"
#include "runtime/Log.h"

namespace Toveld {

class CapturingLogSink : public LogSink {
 public:
  struct Line {
    int level;
    std::string text;
  };

  void LogV(int level, std::string_view format, FormatArgs args) override {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, FormatLogLine(format, args)});
  }

  std::vector<Line> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // True when a line of that level and exactly that text was logged.
  bool Has(int level, const std::string& text) {
    std::lock_guard lock(mutex_);
    for (const Line& line : lines_) {
      if (line.level == level && line.text == text) return true;
    }
    return false;
  }

  // Forgets every line kept so far.
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace Toveld
