/*
 * Opens a file, maps all of it and undoes both steps on failure or on Close.
 */
#include "parsers/fennick/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "runtime/FileSystem.h"

namespace Toveld {

void FileMapping::Open(const WChar* path, bool readOnly) {
  fd_ = ::open(NativePath(path ? path : u"").c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd_ < 0) Fail(errno);
  struct stat status {};
  if (::fstat(fd_, &status) != 0) Fail(errno);
  // An empty file has nothing to map.
  if (status.st_size <= 0) Fail(EINVAL);
  size_ = static_cast<uint64_t>(status.st_size);
  void* view = ::mmap(nullptr, size_, readOnly ? PROT_READ : PROT_READ | PROT_WRITE,
                      readOnly ? MAP_PRIVATE : MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) Fail(errno);
  view_ = view;
  if (readOnly) ::madvise(view_, size_, MADV_RANDOM);
}

// The error arrives as a value read from errno before Close runs, so the calls in Close cannot
// change what is thrown.
void FileMapping::Fail(int error) {
  Close();
  throw std::system_error(error, std::generic_category(), "cannot map the file");
}

void FileMapping::Close() {
  if (view_ != nullptr) ::munmap(view_, size_);
  if (fd_ >= 0) ::close(fd_);
  // The reset makes a second Close, such as the destructor's after a failed Open, find nothing to
  // release.
  view_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

}  // namespace Toveld
