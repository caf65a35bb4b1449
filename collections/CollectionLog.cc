#include "collections/CollectionLog.h"

#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <exception>

#include "runtime/FileSystem.h"
#include "runtime/Log.h"

namespace Toveld {

CollectionLog::CollectionLog(WString filePath, const std::atomic<int32_t>& level)
    : filePath_(NativePath(filePath)), level_(level) {}

CollectionLog::~CollectionLog() {
  if (file_ != nullptr) std::fclose(file_);
}

void CollectionLog::Write(int level, std::string_view format, FormatArgs args) {
  if (level > level_.load(std::memory_order_relaxed)) return;
  std::string message;
  try {
    message = FormatLogLine(format, args);
    BoundLogText(message);
  } catch (const std::exception&) {
    return;  // out of memory: the line is lost, the caller is not
  }

  std::lock_guard guard(lock_);
  if (closedForGood_) return;
  if (file_ == nullptr) {
    file_ = std::fopen(filePath_.c_str(), "ae");
    if (file_ == nullptr) return;
  }
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::string line;
  try {
    line = LogTimeOfDay(now) + Format(" (%x):", static_cast<uint32_t>(gettid()));
  } catch (const std::exception&) {
    return;
  }
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fwrite(message.data(), 1, message.size(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void CollectionLog::MoveTo(const WString& filePath) {
  const std::string target = NativePath(filePath);
  std::lock_guard guard(lock_);
  if (closedForGood_ || target == filePath_) return;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  // The lines so far go with it, unless a file of that name is there
  // already (a collection listed under that name before): then the next
  // line is appended to that one.
  ::renameat2(AT_FDCWD, filePath_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  filePath_ = target;
}

void CollectionLog::Close() {
  std::lock_guard guard(lock_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void CollectionLog::CloseForGood() {
  std::lock_guard guard(lock_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  closedForGood_ = true;
}

}  // namespace Toveld
