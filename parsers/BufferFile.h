// BufferFile: a memory buffer written to a fresh temporary file, for a
// parser that can only parse files; the file is deleted when the object
// goes, whatever happened in between.
//
// The file is made with mkostemp (mode 0600, closed on exec) in the
// server's temporary folder, so its name is unpredictable and never an
// existing file. A file
// that cannot be created or written whole is deleted at once and the
// object is not Ready(): the buffer then yields no document, rather than a
// document of part of it.
//
// Thread-safety: none; each parse makes its own.
#pragma once

#include <string>

#include "runtime/Text.h"

namespace Toveld {

class BufferFile {
 public:
  // Writes `length` bytes of `data` into a new file in `folder` (ending with
  // '/').
  BufferFile(const WString& folder, const char* data, size_t length);
  ~BufferFile();
  BufferFile(const BufferFile&) = delete;
  BufferFile& operator=(const BufferFile&) = delete;

  // True when the file holds the whole buffer.
  bool Ready() const { return !path_.empty(); }
  // The file's path, zero-terminated; empty when not Ready().
  const WString& Path() const { return path_; }

 private:
  std::string nativePath_;
  WString path_;
};

}  // namespace Toveld
