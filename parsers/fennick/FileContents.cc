/*
 * Reads at most a given number of a file's bytes into one heap buffer and closes the file before
 * the constructor returns.
 */
#include "parsers/fennick/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "runtime/FileSystem.h"

namespace Toveld {
namespace {

[[noreturn]] void Fail(int error) { throw std::system_error(error, std::generic_category(), "cannot read the file"); }

// Closes the descriptor on every path.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FileContents::FileContents(const WChar* path, uint64_t limit) {
  const Descriptor file{::open(NativePath(path ? path : u"").c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) Fail(errno);
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) Fail(errno);
  if (status.st_size <= 0) Fail(EINVAL);
  fileSize_ = static_cast<uint64_t>(status.st_size);
  const uint64_t size = std::min(fileSize_, limit);
  cut_ = fileSize_ > limit;
  data_ = std::make_unique_for_overwrite<char[]>(size);
  // A read may hand out fewer bytes than asked, so the loop asks for the rest. An interrupted call
  // is repeated, and a file that ends early leaves size_ at what came: 600 of 1000 expected bytes
  // give 600.
  while (size_ < size) {
    const ssize_t got = ::read(file.fd, data_.get() + size_, size - size_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(errno);
    if (got == 0) break;
    size_ += static_cast<uint64_t>(got);
  }
  if (size_ == 0) Fail(EINVAL);
}

}  // namespace Toveld
