// FileSystem: the operating-system primitives under the file-system
// directory: path conversion, file status, folder listing, file-name checks
// and the program's own folder.
//
// Paths are wide strings with '/' separators; they reach the system as UTF-8
// (surrogate pairs combined), and names read from the system come back
// decoded strictly, each byte of a name that is not UTF-8 held as U+DC80 +
// byte and turned back into that byte (DecodeSystemName, AppendSystemName).
// Every function here is safe to call from any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "runtime/Text.h"

namespace Toveld {

// The system form of a wide path: UTF-8 with surrogate pairs combined into
// one 4-byte sequence, an escaped byte (U+DC80 + byte) as that byte (any
// other lone surrogate keeps its 3-byte form).
std::string NativePath(WStringView path);

// True when `path` starts at the root of the file system ('/'), so that it
// names the same file whatever the working directory.
bool IsAbsolutePath(WStringView path);

// The system form of `path` with every link, "." and ".." resolved, as an
// absolute path; empty when the path does not exist or cannot be resolved.
std::string ResolvedNativePath(WStringView path);

// True when the resolved system path `path` lies inside the resolved folder
// `folder` (not the folder itself). Both as ResolvedNativePath gives them.
bool IsInsideResolvedFolder(const std::string& folder, const std::string& path);

// True when `name` can name a file inside one flat folder: not empty, not
// "." or "..", and without '/', '\', NUL or control characters (below 0x20
// and 0x7F), so that joining it to a folder path never leaves that folder.
bool IsPlainFileName(WStringView name);

// The status of one path, sizes and times at full width.
struct FileInfo {
  static constexpr uint32_t kFolder = 0x4000;
  static constexpr uint32_t kRegular = 0x8000;

  // What the path itself names, a symbolic link not followed.
  enum class Kind { kFolder, kRegular, kLink, kOther };

  uint32_t mode = 0;  // kFolder or kRegular (of a link's target), no permission bits
  Kind kind = Kind::kOther;
  uint32_t links = 0;
  uint64_t size = 0;
  time_t accessTime = 0;
  time_t modificationTime = 0;
  time_t creationTime = 0;  // birth time where the file system records it, else the modification time
};

// 0 and `info` filled on success; -1 (and `info` untouched) when the path's
// status cannot be read.
int GetFileInfo(WStringView path, FileInfo& info);
int GetFileInfo(const std::string& path, FileInfo& info);

// The path that names the open descriptor `fd` itself, "/proc/self/fd/N":
// opening it opens the file the descriptor is open on, whatever path led
// there, which a crawl hands a parser so that the file read is the file it
// opened and examined.
WString DescriptorPath(int fd);
// For a path that DescriptorPath made, the path of the file the descriptor
// is open on (where it lies now), when the system tells it; any other path
// as it is. The system tells no path of 4,096 bytes or more.
WString NamedPath(WStringView path);
// True for a path that DescriptorPath made.
bool IsDescriptorPath(WStringView path);

// The system's text of the error number `error` ("Permission denied"), in
// English whatever the process's locale.
std::string SystemErrorText(int error);

// True when the status of the 8-bit path can be read.
bool FileExists(const std::string& path);

// Deletes the file at the 8-bit path; true when it was deleted, false when
// it is missing or cannot be deleted.
bool RemoveFile(const std::string& path);

// Iterates the entries of a folder, "." and ".." included, in the order the
// system returns them. A path that is not an existing folder iterates
// nothing. Not shared between threads.
class DirIterator {
 public:
  explicit DirIterator(WStringView path);
  ~DirIterator();
  DirIterator(const DirIterator&) = delete;
  DirIterator& operator=(const DirIterator&) = delete;

  // True when `path` named a folder that could not be opened or read: the
  // listing is then incomplete.
  bool Failed() const { return failed_; }
  // The system's errno value of that failure (0 when there is none).
  int Error() const { return error_; }

  // Stores the next entry's name and returns true; false once no entry is
  // left (or on a read error, which sets Failed()).
  bool Next(WString& name);

 private:
  // The system's open folder; none when `path` named no folder or it could
  // not be opened.
  struct OpenFolder;
  std::unique_ptr<OpenFolder> folder_;
  bool failed_ = false;
  int error_ = 0;
};

// Full path of the running program file (/proc/self/exe); empty when the
// link cannot be read.
std::string CurrentProgramPath();
// The folder of the running program, ending with '/'.
WString GetProgramDirectory();
// The parent of that folder, ending with '/'; when the program path has a
// single separator, the part before it (without separator); when it has
// none, an empty string.
WString GetProgramParentDirectory();

}  // namespace Toveld
