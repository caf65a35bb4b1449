/*
 * Maps directory operations onto system calls, on paths built as the folder path plus a plain
 * name. The name is checked before a path is built: raising operations go through CheckFileName,
 * boolean ones test IsPlainFileName and return false. Status queries meet in StatusOf, and both
 * open operations make an FSFile whose mode decides whether the file must exist. DeleteFile alone
 * consults the base's table of shared files.
 */
#include "runtime/FSDirectory.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/DescriptorCache.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSFile.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

FSDirectory::FSDirectory(const WString& path, bool createEmpty) : path_(path) {
  // These two lines turn "idx", "idx/" and "idx\" alike into "idx/", so a file's path is always a
  // plain concatenation.
  if (!path_.empty() && path_.back() == u'\\') path_.back() = u'/';
  if (path_.empty() || path_.back() != u'/') path_.push_back(u'/');
  const std::string folder = NativePath(WStringView(path_).substr(0, path_.size() - 1));
  FileInfo info;
  if (createEmpty) {
    if (GetFileInfo(folder, info) == 0) {
      if (info.mode != FileInfo::kFolder) throw ServerRuntimeError(kErrorFolderNameIsFile, path);
      DirIterator it(path_);
      for (WString name; it.Next(name);) {
        if (name == u"." || name == u"..") continue;
        // unlink refuses a folder, so a sub-folder stops the emptying here; entries deleted before
        // it stay deleted.
        if (::unlink(NativePath(path_ + name).c_str()) != 0) throw ServerRuntimeError(kErrorDeleteFile, name);
      }
    } else if (::mkdir(folder.c_str(), 0777) != 0) {
      throw ServerRuntimeError(kErrorCreateFolder, path);
    }
  }
  if (GetFileInfo(folder, info) != 0 || info.mode != FileInfo::kFolder) throw ServerRuntimeError(kErrorNotAFolder, path);
}

void FSDirectory::CheckFileName(const WString& name) const {
  if (!IsPlainFileName(name)) {
    throw ServerRuntimeError::WithText(
        kErrorFileNotFound, FormatWide(u"Invalid file name \"%ls\" in folder %ls: a file name must not be empty, \".\" or \"..\", "
                       u"nor contain '/', '\\', NUL or control characters",
                       name, path_));
  }
}

// Names go straight into the caller's vector, so those read before a failure stay there. An
// exception inside the loop leaves `error` at 0 and ends in the same kErrorListFolder as a failed
// read.
bool FSDirectory::List(std::vector<WString>& names) {
  int error = 0;
  try {
    DirIterator it(path_);
    for (WString name; it.Next(name);) {
      if (name != u"." && name != u"..") names.push_back(std::move(name));
    }
    if (!it.Failed()) return true;
    error = it.Error();
  } catch (...) {
  }
  throw ServerRuntimeError::FromSystem(error, {}, kErrorListFolder, path_);
}

bool FSDirectory::FileExists(const WString& name) {
  return IsPlainFileName(name) && Toveld::FileExists(NativePath(path_ + name));
}

FileInfo FSDirectory::StatusOf(const WString& name) const {
  CheckFileName(name);
  const std::string path = NativePath(path_ + name);
  FileInfo info;
  if (GetFileInfo(path, info) != 0) {
    // errno is saved first because the existence check may overwrite it; that check tells a
    // missing file from one whose status cannot be read.
    const int error = errno;
    if (!Toveld::FileExists(path)) throw ServerRuntimeError(kErrorFileNotFound, name);
    throw ServerRuntimeError::FromSystem(error, {}, kErrorFileStatus, name);
  }
  return info;
}

time_t FSDirectory::FileModified(const WString& name) { return StatusOf(name).modificationTime; }

uint64_t FSDirectory::FileLength(const WString& name) { return StatusOf(name).size; }

bool FSDirectory::DeleteFile(const WString& name) {
  if (!IsPlainFileName(name)) return false;
  // The file goes with its last holder (our reference keeps it until the
  // mark is set); the table no longer serves it.
  if (Ref<File> cached = TakeCachedFile(name)) {
    cached->SetDeleteOnClose(true);
    return true;
  }
  return ::unlink(NativePath(path_ + name).c_str()) == 0;
}

bool FSDirectory::DeleteAll() {
  DeleteFiles();
  // rmdir needs an empty folder, so a sub-folder, or a file that could not be unlinked, makes this
  // return false.
  return ::rmdir(NativePath(path_).c_str()) == 0;
}

void FSDirectory::DeleteFiles() {
  DirIterator it(path_);
  for (WString name; it.Next(name);) {
    if (name != u"." && name != u"..") ::unlink(NativePath(path_ + name).c_str());
  }
}

bool FSDirectory::RenameFile(const WString& from, const WString& to) {
  if (!IsPlainFileName(from) || !IsPlainFileName(to)) return false;
  const std::string source = NativePath(path_ + from);
  const std::string target = NativePath(path_ + to);
  // RENAME_NOREPLACE makes the existence test and the rename one step, so two threads cannot both
  // win the same target name.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes are taken to mean that the flag is unsupported; any other, such as EEXIST for
  // a taken target, is final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: a link fails on an existing
  // target just as well.
  if (::link(source.c_str(), target.c_str()) != 0) return false;
  ::unlink(source.c_str());
  return true;
}

bool FSDirectory::ReplaceFile(const WString& from, const WString& to) {
  if (!IsPlainFileName(from) || !IsPlainFileName(to)) return false;
  return ::rename(NativePath(path_ + from).c_str(), NativePath(path_ + to).c_str()) == 0;
}

bool FSDirectory::Sync() {
  const int fd = DescriptorCache::Instance().Open(NativePath(path_), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Syncing a file does not make its name durable; that takes an fsync on a descriptor of the
  // folder.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

Ref<File> FSDirectory::OpenFile(const WString& name, bool forReading) {
  CheckFileName(name);
  return MakeRef<FSFile>(*this, name, forReading ? File::kRead : File::kCreate);
}

Ref<MappedFile> FSDirectory::OpenMappedFile(const WString& name, bool readOnly) {
  CheckFileName(name);
  Ref<File> file = MakeRef<FSFile>(*this, name, readOnly ? File::kRead : File::kReadWrite);
  // The view holds its own reference to the file, so it outlives this local one. An empty file
  // raises here, since a view of length 0 is refused.
  return file->Map(0, file->Length());
}

Ref<Directory> MakeFSDirectory(const WString& path, bool createEmpty) {
  return MakeRef<FSDirectory>(path, createEmpty);
}

WString FolderPathOf(const Directory& directory) {
  const auto* folder = dynamic_cast<const FSDirectory*>(&directory);
  return folder != nullptr ? folder->GetPath() : WString();
}

}  // namespace Toveld
