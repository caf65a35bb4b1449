// FSDirectory: a `Directory` over one folder of the file system.
//
// `path` always ends with one '/'. A file's path is `path` + its name, and
// every name given to the directory must be a plain name (IsPlainFileName):
// a directory is flat, so no name may reach outside its folder. Operations
// that raise refuse another name with error 12 and a message that says why;
// boolean ones return false for it.
//
// Apart from the shared-file table (guarded by the base), no state is kept:
// concurrent operations rely on the file system.
#pragma once

#include "runtime/Directory.h"

namespace Toveld {

struct FileInfo;

class FSDirectory : public Directory {
 public:
  // Opens the folder `path` (a trailing '/' or '\' is optional). With
  // `createEmpty`, an existing folder is emptied (17 with the name of a file
  // that cannot be deleted), a missing one is created, one level only (19
  // with the path when that fails), and a path that names something else
  // raises 18. In both modes a path that is then no folder raises 20.
  FSDirectory(const WString& path, bool createEmpty);

  // Every entry but "." and "..", sub-folders included, in the system's
  // order. A missing folder lists nothing; a folder that cannot be read
  // raises 21 (path).
  bool List(std::vector<WString>& names) override;
  bool FileExists(const WString& name) override;
  // 12 (name) when missing, 22 (name) when the status cannot be read.
  time_t FileModified(const WString& name) override;
  // A name in the shared-file table leaves it at once, and its file is only
  // marked to go with its last reference (and true is returned).
  bool DeleteFile(const WString& name) override;
  // Deletes every file (failures ignored), then the folder; true when the
  // folder was removed.
  bool DeleteAll() override;
  // Deletes every file (failures ignored); the folder stays.
  void DeleteFiles();
  bool RenameFile(const WString& from, const WString& to) override;
  bool ReplaceFile(const WString& from, const WString& to) override;
  bool Sync() override;
  // 12 (name) when missing, 22 (name) when the status cannot be read.
  uint64_t FileLength(const WString& name) override;
  Ref<MappedFile> OpenMappedFile(const WString& name, bool readOnly) override;
  Ref<File> OpenFile(const WString& name, bool forReading) override;

  WString GetPath() const { return path_; }

 private:
  // Raises 12, with a message that says why, for a name that is not plain.
  void CheckFileName(const WString& name) const;
  // The status of the file `name`, read once: 12 (name) when it is missing,
  // 22 (name) when it exists but its status cannot be read.
  FileInfo StatusOf(const WString& name) const;

  WString path_;
};

// A new `FSDirectory` (see its constructor for the errors).
Ref<Directory> MakeFSDirectory(const WString& path, bool createEmpty);

// The folder of `directory` (ending with '/') when it is an `FSDirectory`;
// empty for any other kind.
WString FolderPathOf(const Directory& directory);

}  // namespace Toveld
