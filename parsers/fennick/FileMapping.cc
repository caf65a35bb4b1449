#include "parsers/fennick/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/ErrorCodes.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

void FileMapping::Open(const WChar* path, bool readOnly) {
  const WString name(path ? path : u"");
  fd_ = ::open(NativePath(name).c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd_ < 0) throw ServerRuntimeError(kErrorFileNotFound, name);
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || status.st_size <= 0) {
    Close();
    throw ServerRuntimeError(kErrorMapView, name);
  }
  size_ = static_cast<uint64_t>(status.st_size);
  void* view = ::mmap(nullptr, size_, readOnly ? PROT_READ : PROT_READ | PROT_WRITE,
                      readOnly ? MAP_PRIVATE : MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) {
    Close();
    throw ServerRuntimeError(kErrorMapView, name);
  }
  view_ = view;
  if (readOnly) ::madvise(view_, size_, MADV_RANDOM);
}

void FileMapping::Close() {
  if (view_ != nullptr) ::munmap(view_, size_);
  if (fd_ >= 0) ::close(fd_);
  view_ = nullptr;
  fd_ = -1;
  size_ = 0;
}

}  // namespace Toveld
