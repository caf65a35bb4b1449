// DeltaWorkingFolder: the temporary folder of one delta package operation
// or collection merge:
// "delta%d" inside the collection folder, numbered by a process-wide counter
// (the first is "delta1"), so that no two operations share files.
//
// Created empty (an existing folder of that name is emptied); deleted with
// its files when the object goes, however the operation ended. Not shared
// between threads.
#pragma once

#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class DeltaWorkingFolder {
 public:
  // `collectionFolder` may end with '/' or not. Raises FSDirectory's errors
  // (17 to 20) when the folder cannot be made empty.
  explicit DeltaWorkingFolder(const WString& collectionFolder);
  ~DeltaWorkingFolder();
  DeltaWorkingFolder(const DeltaWorkingFolder&) = delete;
  DeltaWorkingFolder& operator=(const DeltaWorkingFolder&) = delete;

  const Ref<Directory>& directory() const { return directory_; }
  // The folder's path, ending with '/'.
  const WString& path() const { return path_; }

 private:
  WString path_;
  Ref<Directory> directory_;
};

}  // namespace Toveld
