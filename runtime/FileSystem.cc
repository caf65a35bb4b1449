/*
 * Turns wide paths into system calls and system names back into wide text: NativePath encodes a
 * path just before a call, and DecodeSystemName decodes what the kernel answers. Failures show in
 * the return value or, for a folder listing, in DirIterator's failed_ and error_. DirIterator owns
 * its open folder from constructor to destructor, with Next reading in between. The program-folder
 * functions cut their answer from CurrentProgramPath, and NamedPath undoes DescriptorPath by
 * asking the kernel.
 */
#include "runtime/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/DescriptorCache.h"
#include "runtime/Utf8.h"

namespace Toveld {

std::string NativePath(WStringView path) {
  std::string out;
  out.reserve(path.size());
  AppendSystemName(path, out);
  return out;
}

bool IsAbsolutePath(WStringView path) { return !path.empty() && path.front() == u'/'; }

std::string ResolvedNativePath(WStringView path) {
  // Given a null buffer, realpath allocates the answer with malloc, so it is copied and then
  // released with free.
  char* resolved = ::realpath(NativePath(path).c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string result(resolved);
  std::free(resolved);
  return result;
}

bool IsInsideResolvedFolder(const std::string& folder, const std::string& path) {
  // ResolvedNativePath gives an empty string on failure; without this test `under` would be "/"
  // and every absolute path below the root would count as inside.
  if (folder.empty()) return false;
  // The closing slash keeps siblings out: for "/data/a", the path "/data/a/b" matches "/data/a/"
  // but "/data/ab" does not.
  const std::string under = folder == "/" ? folder : folder + '/';
  return path.size() > under.size() && path.compare(0, under.size(), under) == 0;
}

bool IsPlainFileName(WStringView name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (WChar c : name) {
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') return false;
  }
  return true;
}

int GetFileInfo(const std::string& path, FileInfo& info) {
  // One call reads the status of what the path names; only a symbolic link
  // needs a second one for its target. Crawls of large trees call this once
  // per entry.
  constexpr unsigned kFields = STATX_BASIC_STATS | STATX_BTIME;
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kFields, &sx) != 0) return -1;
  const FileInfo::Kind kind = S_ISLNK(sx.stx_mode)   ? FileInfo::Kind::kLink
                              : S_ISDIR(sx.stx_mode) ? FileInfo::Kind::kFolder
                              : S_ISREG(sx.stx_mode) ? FileInfo::Kind::kRegular
                                                     : FileInfo::Kind::kOther;
  // `kind` keeps the first answer while `sx` now describes the target, so a link to a folder
  // yields kLink with mode kFolder and the target's size and times. A dangling link fails here,
  // before `info` is touched.
  if (kind == FileInfo::Kind::kLink && statx(AT_FDCWD, path.c_str(), 0, kFields, &sx) != 0) return -1;
  info.kind = kind;
  info.mode = S_ISDIR(sx.stx_mode) ? FileInfo::kFolder : FileInfo::kRegular;
  info.links = 1;
  info.size = sx.stx_size;
  info.accessTime = static_cast<time_t>(sx.stx_atime.tv_sec);
  info.modificationTime = static_cast<time_t>(sx.stx_mtime.tv_sec);
  info.creationTime = (sx.stx_mask & STATX_BTIME) ? static_cast<time_t>(sx.stx_btime.tv_sec) : info.modificationTime;
  return 0;
}

int GetFileInfo(WStringView path, FileInfo& info) { return GetFileInfo(NativePath(path), info); }

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

struct DirIterator::OpenFolder {
  DIR* dir;
};

DirIterator::DirIterator(WStringView path) {
  const std::string native = NativePath(path);
  struct stat st;
  // Returning here leaves an empty listing with Failed() still false.
  if (::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // Through the descriptor cache, which makes room when descriptors run out.
  const int fd = DescriptorCache::Instance().Open(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // On success the DIR owns `fd` and closedir closes it; on failure `fd` is still ours to close.
  // errno is saved before that close, which may change it.
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (dir == nullptr) {
    error_ = errno;
    failed_ = true;
    if (fd >= 0) ::close(fd);
    return;
  }
  folder_ = std::make_unique<OpenFolder>(dir);
}

DirIterator::~DirIterator() {
  if (folder_) ::closedir(folder_->dir);
}

bool DirIterator::Next(WString& name) {
  if (!folder_) return false;
  // readdir answers null both at the end and on an error, and only the error sets errno.
  errno = 0;
  const dirent* entry = ::readdir(folder_->dir);
  if (entry == nullptr) {
    if (errno != 0 && !failed_) {
      error_ = errno;
      failed_ = true;
    }
    return false;
  }
  name = DecodeSystemName(entry->d_name);
  return true;
}

namespace {

constexpr WStringView kDescriptorFolder = u"/proc/self/fd/";

}  // namespace

WString DescriptorPath(int fd) { return WString(kDescriptorFolder) + WidenLatin1(std::to_string(fd)); }

bool IsDescriptorPath(WStringView path) { return path.substr(0, kDescriptorFolder.size()) == kDescriptorFolder; }

WString NamedPath(WStringView path) {
  if (!IsDescriptorPath(path)) return WString(path);
  std::string target(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink(NativePath(path).c_str(), target.data(), target.size());
    if (length < 0) return WString(path);
    // readlink does not report a cut text, so a full buffer counts as too small: 4096 bytes become
    // 8192 and the link is read again.
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      return DecodeSystemName(target);
    }
    target.resize(target.size() * 2);
  }
}

std::string SystemErrorText(int error) {
  // The C locale's texts: the embedded Java VM may set the process's locale.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale != static_cast<locale_t>(nullptr)) return strerror_l(error, cLocale);
  char buffer[256];
  // The GNU strerror_r answers its text, which need not be in `buffer`.
  return strerror_r(error, buffer, sizeof buffer);
}

std::string CurrentProgramPath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // A full buffer may hold a cut path, so it gives an empty answer.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

WString GetProgramDirectory() {
  const std::string path = CurrentProgramPath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? WString() : DecodeSystemName(std::string_view(path).substr(0, slash + 1));
}

WString GetProgramParentDirectory() {
  const std::string path = CurrentProgramPath();
  const size_t last = path.rfind('/');
  if (last == std::string::npos) return {};
  // With `last` 0, `last - 1` would wrap round and rfind would find the same slash again.
  if (last == 0) return {};
  // For "/opt/app/bin/prog", `last` is 12 and `parent` is 8, giving "/opt/app/".
  const size_t parent = path.rfind('/', last - 1);
  if (parent == std::string::npos) return DecodeSystemName(std::string_view(path).substr(0, last));
  return DecodeSystemName(std::string_view(path).substr(0, parent + 1));
}

}  // namespace Toveld
