/*
 * Redirects the process-wide server directories and general log into a temporary tree, and reads
 * back what was logged there. The constructor and destructor change global state, so tests sharing
 * a process must not overlap their scopes. The log is read afresh from disk on each call.
 */
#include "tests/support/ServerTree.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/Log.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerDirectories.h"

namespace Toveld {

ScopedServerTree::ScopedServerTree() {
  std::filesystem::create_directories(BinDir());
  ServerDirectories::Instance().ResetForTesting(BinDir() + "Toveld");
  ResetGeneralLogForTesting();
}

// `tree_` is destroyed after this body, so the log and the directories have let go of the tree by
// then.
ScopedServerTree::~ScopedServerTree() {
  ResetGeneralLogForTesting();
  ServerDirectories::Instance().ResetForTesting(CurrentProgramPath());
}

std::string ScopedServerTree::GeneralLogText() const { return ReadWholeFile(GeneralLogPath()); }

std::string ScopedServerTree::GeneralLogLines() const {
  const std::string log = GeneralLogText();
  std::string lines;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // A last line without a newline is still returned, and gets one.
    if (end == std::string::npos) end = log.size();
    // "HH:MM:SS.<ms>:" ends at the first ':' after the seconds.
    const size_t prefixEnd = log.find(':', start + 9);
    // In "12:34:56.789:ready" the search starts at offset 9, finds the colon at 12 and keeps
    // "ready". If no colon lies before the line's end, the whole line is kept.
    const size_t text = prefixEnd < end ? prefixEnd + 1 : start;
    lines.append(log, text, end - text).push_back('\n');
    start = end + 1;
  }
  return lines;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the file can be read back at
  // once. A failed write is not reported.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace Toveld
