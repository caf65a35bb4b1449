// TemporaryFile: a fresh, empty file in the server's temporary folder for a
// tool to write its output to, deleted when the object goes on every path.
//
// The file is made with mkstemp (mode 0600), so its name is unpredictable
// and never that of an existing file; it is closed at once, and the tool
// opens it by name.
//
// Thread-safety: none; each parse makes its own.
#pragma once

#include <string>

#include "runtime/Text.h"

namespace Toveld {

class TemporaryFile {
 public:
  // Creates the file in `folder` (ending with '/'); not Created() when the
  // folder is empty or the file cannot be made.
  explicit TemporaryFile(const WString& folder);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Created() const { return !path_.empty(); }
  // The file's 8-bit path; empty when not Created().
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace Toveld
