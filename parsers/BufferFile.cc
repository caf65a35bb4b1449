/*
 * Puts a buffer into a new temporary file for as long as the object lives; the paths are set only
 * after a whole write and a good close, so an empty nativePath_ tells the destructor there is
 * nothing to delete.
 */
#include "parsers/BufferFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "runtime/FileSystem.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

BufferFile::BufferFile(const WString& folder, const char* data, size_t length) {
  // mkostemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
  std::vector<char> name;
  const std::string pattern = NativePath(folder) + "parse-XXXXXX";
  name.assign(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written = WriteAll(fd, data, length);
  // Some write errors are reported only by close.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(name.data());
    return;
  }
  nativePath_ = name.data();
  path_ = DecodeSystemName(nativePath_);
}

BufferFile::~BufferFile() {
  if (!nativePath_.empty()) ::unlink(nativePath_.c_str());
}

}  // namespace Toveld
