/*
 * Keeps a table from names to counted file data, and opens files and views over that data. One
 * non-recursive mutex guards the table, so a method holding it must not call another that locks;
 * `FindLocked` is the lookup for callers already inside. Operations that drop data declare the
 * receiving variable before the guard, so it is destroyed, and blocks may return to the pool, only
 * after the lock is left.
 */
#include "runtime/RAMDirectory.h"

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

// The returned reference points into the table: use or copy it before the lock is left.
const Ref<RAMFileData>& RAMDirectory::FindLocked(const WString& name) const {
  auto it = files_.find(name);
  if (it == files_.end()) throw ServerRuntimeError(kErrorFileNotFound, name);
  return it->second;
}

bool RAMDirectory::List(std::vector<WString>& names) {
  std::lock_guard lock(filesMutex_);
  for (const auto& entry : files_) names.push_back(entry.first);
  return true;
}

bool RAMDirectory::FileExists(const WString& name) {
  std::lock_guard lock(filesMutex_);
  return files_.count(name) != 0;
}

time_t RAMDirectory::FileModified(const WString& name) {
  std::lock_guard lock(filesMutex_);
  return FindLocked(name)->Modified();
}

uint64_t RAMDirectory::FileLength(const WString& name) {
  std::lock_guard lock(filesMutex_);
  return FindLocked(name)->Length();
}

bool RAMDirectory::DeleteFile(const WString& name) {
  Ref<File> cached = TakeCachedFile(name);  // its holders keep their data
  Ref<RAMFileData> released;                // released after the lock is left
  std::lock_guard lock(filesMutex_);
  auto it = files_.find(name);
  if (it == files_.end()) return false;
  released = std::move(it->second);
  files_.erase(it);
  return true;
}

bool RAMDirectory::DeleteAll() {
  decltype(files_) released;
  std::lock_guard lock(filesMutex_);
  released.swap(files_);
  return true;
}

bool RAMDirectory::RenameFile(const WString& from, const WString& to) {
  std::lock_guard lock(filesMutex_);
  auto it = files_.find(from);
  // Both tests precede any change, so a refusal leaves the table as it was. Renaming a name to
  // itself is refused, because `to` then exists.
  if (it == files_.end() || files_.count(to) != 0) return false;
  Ref<RAMFileData> data = std::move(it->second);
  files_.erase(it);
  files_.emplace(to, std::move(data));
  return true;
}

bool RAMDirectory::ReplaceFile(const WString& from, const WString& to) {
  Ref<RAMFileData> released;
  std::lock_guard lock(filesMutex_);
  auto it = files_.find(from);
  if (it == files_.end()) return false;
  if (from == to) return true;
  Ref<RAMFileData> data = std::move(it->second);
  files_.erase(it);
  // When `to` is absent this makes a null slot, and `released` stays null.
  Ref<RAMFileData>& slot = files_[to];
  released = std::move(slot);
  slot = std::move(data);
  return true;
}

Ref<File> RAMDirectory::OpenFile(const WString& name, bool forReading) {
  Ref<RAMFileData> released;
  std::lock_guard lock(filesMutex_);
  if (forReading) return MakeRef<RAMFile>(FindLocked(name), name, File::kRead);
  // Writing starts from new, empty data even when the name exists; files already open on it keep
  // the old data.
  Ref<RAMFileData> data = MakeRef<RAMFileData>();
  Ref<RAMFileData>& slot = files_[name];
  released = std::move(slot);
  slot = data;
  return MakeRef<RAMFile>(std::move(data), name, File::kCreate);
}

Ref<MappedFile> RAMDirectory::OpenMappedFile(const WString& name, bool) {
  // Called without the lock, which `OpenFile` takes itself. The view outlives `file`, since it
  // holds either a reference to the data or its own copy.
  Ref<File> file = OpenFile(name, true);
  return file->Map(0, 0);
}

}  // namespace Toveld
