// TempTree: a temporary folder tree for runtime tests, removed with its
// contents when the object goes; and a scope that points the process's
// ServerDirectories, and so the general log, into such a tree.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"

namespace Toveld::testing {

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "toveld-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The tree's root, ending with '/'.
  std::string Root() const { return root_ + "/"; }
  // Creates the folder (and its parents) under the root; returns its path
  // ending with '/'.
  std::string MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(root_ + "/" + relative);
    return root_ + "/" + relative + (relative.empty() || relative.back() == '/' ? "" : "/");
  }
  void WriteFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(root_ + "/" + relative, std::ios::binary) << bytes;
  }

 private:
  std::string root_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// For the scope's lifetime the program seems to lie in "<tree>/bin/", a
// flat layout, so the general log is "<tree>/bin/Toveld.log".
class ScopedServerTree {
 public:
  ScopedServerTree() : bin_(tree_.MakeFolder("bin")) {
    ServerDirectories::Instance().ResetForTesting(bin_ + "Toveld");
    ResetGeneralLogForTesting();
  }
  ~ScopedServerTree() {
    ResetGeneralLogForTesting();
    ServerDirectories::Instance().ResetForTesting(CurrentProgramPath());
  }
  ScopedServerTree(const ScopedServerTree&) = delete;
  ScopedServerTree& operator=(const ScopedServerTree&) = delete;

  const TempTree& tree() const { return tree_; }
  std::string BinDir() const { return bin_; }
  std::string GeneralLogPath() const { return bin_ + "Toveld.log"; }
  std::string GeneralLogText() const { return ReadWholeFile(GeneralLogPath()); }

 private:
  TempTree tree_;
  std::string bin_;
};

}  // namespace Toveld::testing
