/*
 * Makes a uniquely named file and remembers its path only once it exists, so the destructor
 * unlinks nothing it did not create.
 */
#include "parsers/fennick/TemporaryFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "runtime/FileSystem.h"

namespace Toveld {

TemporaryFile::TemporaryFile(const WString& folder) {
  if (folder.empty()) return;
  const std::string pattern = NativePath(folder) + "filter-XXXXXX";
  // mkostemp overwrites the X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return;
  ::close(fd);
  path_ = name.data();
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace Toveld
