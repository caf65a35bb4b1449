// ClosableFolders: every folder a collection writes, made through one
// object that the collection's deletion closes for good: the collection
// folder itself and each folder its index opens (the object is the index's
// SystemServices).
//
// Until Close each folder is the folder of the file system (an FSDirectory
// on its path). From Close on, every operation of every one of them is
// refused: what lists, opens, maps or tells of a file raises 84 (the
// collection's name); what deletes, renames, replaces or syncs answers
// false. So whatever the collection still holds after its deletion (a crawl
// that did not stop in time, a job of its index, its destruction's flush)
// never reaches the disk again, even once a folder of the same path is made
// anew for another collection: streams it opened before write to files
// that the deletion unlinked.
//
// Thread-safety: any thread. Closing waits for the operations under way on
// the folders, which are short (a call or two of the file system each).
#pragma once

#include <memory>
#include <vector>

#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/SystemServices.h"
#include "runtime/Text.h"

namespace Toveld {

class ClosableFolders final : public SystemServices {
 public:
  // `collectionName` names the collection in the refusals.
  explicit ClosableFolders(WString collectionName);
  ~ClosableFolders() override;
  ClosableFolders(const ClosableFolders&) = delete;
  ClosableFolders& operator=(const ClosableFolders&) = delete;

  // The folder `path`, as MakeFSDirectory(path, createEmpty) opens it (and
  // raises); 84 once closed.
  Ref<Directory> Open(const WString& path, bool createEmpty);

  // The refusals name the collection `collectionName` from now on.
  void Rename(const WString& collectionName);

  // SystemServices: the index's folders through Open; the clock and the
  // free space are the system's.
  Ref<Directory> OpenDirectory(const WString& path) override { return Open(path, false); }

  // Closes every folder for good, then deletes the files of `folder` (one
  // of these folders), then each folder of `others` with its files (the
  // longest paths first, so that a folder inside another goes before it;
  // one that does not exist is passed over), then `folder` itself, each as
  // FSDirectory::DeleteAll does; true when `folder` was removed. Nothing
  // can come between the close and the deletion. A crash on the way leaves
  // `folder` without its files (a collection folder then opens as a new,
  // empty collection) or gone.
  bool CloseAndDelete(Directory& folder, std::vector<WString> others = {});

 private:
  struct Gate;
  class Folder;

  std::shared_ptr<Gate> gate_;
};

}  // namespace Toveld
