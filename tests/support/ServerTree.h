// ServerTree: points the process's ServerDirectories, and so the general
// log, into a fresh temporary tree for the lifetime of a scope, and small
// whole-file helpers.
//
// While a ScopedServerTree lives the program seems to lie in "<tree>/bin/"
// (a flat layout), so every folder, the logs folder included, is that one:
// the general log is "<tree>/bin/Toveld.log". Its destructor points the
// directories back at the running program and forgets the log file. One
// scope at a time per process.
#pragma once

#include <string>

#include "tests/support/TempFolder.h"

namespace Toveld {

class ScopedServerTree {
 public:
  ScopedServerTree();
  ~ScopedServerTree();
  ScopedServerTree(const ScopedServerTree&) = delete;
  ScopedServerTree& operator=(const ScopedServerTree&) = delete;

  const TempFolder& tree() const { return tree_; }
  // "<tree>/bin/".
  std::string BinDir() const { return tree_.Child("bin/"); }
  std::string GeneralLogPath() const { return BinDir() + "Toveld.log"; }
  // The general log's bytes; empty when it does not exist.
  std::string GeneralLogText() const;
  // The general log without the time prefix of each line: the texts, each
  // followed by a newline.
  std::string GeneralLogLines() const;

 private:
  TempFolder tree_;
};

// Every byte of the file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Creates or replaces the file with exactly these bytes.
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace Toveld
