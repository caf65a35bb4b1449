// CollectionLog: the log file of one collection, the collection's name and
// ".log" in its folder.
//
// Each line is "HH:MM:SS.mmm (<thread id in hex>):" in local time (the
// kernel's thread id), the formatted message (bounded as every log bounds
// it, BoundLogText), and "\n"; the file is flushed after each line.
// The file opens for appending at the first line; a line that cannot open
// it is dropped and the next one tries again. Lines of a level above the
// collection's log level are dropped.
//
// Thread-safety: any thread may write; lines never interleave. Write never
// throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/Format.h"
#include "runtime/Text.h"

namespace Toveld {

class CollectionLog {
 public:
  // `filePath` names the file; `level` (borrowed) is read at every line.
  CollectionLog(WString filePath, const std::atomic<int32_t>& level);
  ~CollectionLog();
  CollectionLog(const CollectionLog&) = delete;
  CollectionLog& operator=(const CollectionLog&) = delete;

  void Write(int level, std::string_view format, FormatArgs args);
  // The log's file is `filePath` from now on: the file so far is renamed
  // so, unless one of that name exists, and the next line opens it.
  void MoveTo(const WString& filePath);
  // Closes the file for now; the next line opens it again.
  void Close();
  // Closes the file for good: its folder is being deleted, and no later
  // line may create a file in it again.
  void CloseForGood();

 private:
  std::string filePath_;  // guarded by lock_
  const std::atomic<int32_t>& level_;
  std::mutex lock_;
  FILE* file_ = nullptr;
  bool closedForGood_ = false;
};

}  // namespace Toveld
