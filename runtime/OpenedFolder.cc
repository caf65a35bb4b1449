/*
 * Reads a folder's entries through the descriptor held for it, handing each name to the system
 * relative to that descriptor. Calls that yield a new descriptor go through the DescriptorCache,
 * and the two that open files for reading finish in TakeOpened, which adds the status. Results are
 * built in locals and handed over only on success, so a failure leaves the caller's outputs as
 * they were.
 */
#include "runtime/OpenedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/DescriptorCache.h"
#include "runtime/FileSystem.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

// Opened for reading without waiting (a pipe), never as a terminal.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The open file's status into `status` and the descriptor into `file`.
int TakeOpened(int fd, FileDescriptor& file, struct stat& status) {
  if (fd < 0) return errno;
  FileDescriptor opened(fd);
  struct stat read {};
  // The status comes from the descriptor, not the name, so it describes the very file opened even
  // if the name has since changed hands. The returned errno is read before `opened` is destroyed.
  if (::fstat(fd, &read) != 0) return errno;
  file = std::move(opened);
  status = read;
  return 0;
}

}  // namespace

int OpenedFolder::Open(WStringView path, std::unique_ptr<OpenedFolder>& folder) {
  FileDescriptor opened(DescriptorCache::Instance().Open(NativePath(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened.IsOpen()) return errno;
  folder.reset(new OpenedFolder(std::move(opened)));
  return 0;
}

int OpenedFolder::OpenFolder(WStringView name, std::unique_ptr<OpenedFolder>& folder) const {
  const std::string native = NativePath(name);
  FileDescriptor opened(DescriptorCache::Instance().OpenWith(
      [&] { return ::openat(descriptor_.Get(), native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
  if (!opened.IsOpen()) return errno;
  folder.reset(new OpenedFolder(std::move(opened)));
  return 0;
}

int OpenedFolder::List(std::vector<WString>& names) const {
  // A copy of the descriptor shares its position, which the listing sets
  // back to the start (opening "." again would need the right to search
  // the folder, which listing it does not).
  const int fd = DescriptorCache::Instance().OpenWith([&] { return ::fcntl(descriptor_.Get(), F_DUPFD_CLOEXEC, 0); });
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // A failed fdopendir leaves the descriptor to this function, and closing it may change errno.
    // After success closedir closes it.
    const int error = errno;
    ::close(fd);
    return error;
  }
  ::rewinddir(dir);
  std::vector<WString> listed;
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on an error, and sets errno only for the error, so
    // it must be zero before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    listed.push_back(DecodeSystemName(entry->d_name));
  }
  ::closedir(dir);
  if (error != 0) return error;
  names = std::move(listed);
  return 0;
}

int OpenedFolder::Status(WStringView name, struct stat& status) const {
  struct stat read {};
  if (::fstatat(descriptor_.Get(), NativePath(name).c_str(), &read, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  status = read;
  return 0;
}

int OpenedFolder::OpenFile(WStringView name, FileDescriptor& file, struct stat& status) const {
  const std::string native = NativePath(name);
  return TakeOpened(
      DescriptorCache::Instance().OpenWith([&] { return ::openat(descriptor_.Get(), native.c_str(), kReadFlags | O_NOFOLLOW); }),
      file, status);
}

int OpenedFolder::ReadLink(WStringView name, std::string& target) const {
  const std::string native = NativePath(name);
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(descriptor_.Get(), native.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    // readlinkat cuts a long target silently, so a full buffer may hold only part of it. A target
    // of 255 bytes is taken at once; one of 256 fills the buffer and is read again with 512.
    if (static_cast<size_t>(length) < text.size()) {
      text.resize(static_cast<size_t>(length));
      target = std::move(text);
      return 0;
    }
    text.resize(text.size() * 2);
  }
}

int OpenedFolder::OpenBeneath(WStringView path, FileDescriptor& file, struct stat& status) const {
  // Zeroed because openat2 rejects a nonzero `mode` when no file is to be created. Without
  // O_NOFOLLOW in the flags, a link as the last component is followed too, within the limits of
  // `resolve`.
  struct open_how how {};
  how.flags = kReadFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const std::string native = NativePath(path);
  const int fd = DescriptorCache::Instance().OpenWith(
      [&] { return static_cast<int>(::syscall(SYS_openat2, descriptor_.Get(), native.c_str(), &how, sizeof how)); });
  return TakeOpened(fd, file, status);
}

}  // namespace Toveld
