/*
 * Builds streams, compound files and durable replacement on the directory's own file operations,
 * such as OpenFile, ReplaceFile and Sync. openFiles_, guarded by openFilesMutex_, shares one open
 * File per name until a caller releases or takes it. The replacement methods rely on new contents
 * being synced before they get their final name, and stop at the first step that returns false.
 */
#include "runtime/Directory.h"

#include "runtime/ErrorCodes.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

uint64_t Directory::FileLengthIfAny(const WString& name) {
  if (!FileExists(name)) return 0;
  // The file can vanish after the check; the error raised then also yields 0.
  try {
    return FileLength(name);
  } catch (const ServerRuntimeError&) {
    return 0;
  }
}

Ref<OutputStream> Directory::CreateOutput(const WString& name, int32_t bufferSize) {
  return MakeRef<OutputStream>(OpenFile(name, false), bufferSize);
}

Ref<InputStream> Directory::OpenInput(const WString& name, int32_t bufferSize) {
  return InputStream::Open(OpenFile(name, true), bufferSize);
}

Ref<File> Directory::OpenCachedFile(const WString& name) {
  std::lock_guard lock(openFilesMutex_);
  auto it = openFiles_.find(name);
  if (it != openFiles_.end()) {
    if (it->second->GetMode() != File::kRead) throw ServerRuntimeError(kErrorFileOpenForWriting, name);
    return it->second;
  }
  // Opened under the lock, so two threads asking for one name share a File.
  Ref<File> file = OpenFile(name, true);
  openFiles_.emplace(name, file);
  return file;
}

void Directory::ReleaseCachedFile(Ref<File> file) {
  {
    std::lock_guard lock(openFilesMutex_);
    auto it = openFiles_.find(file->GetName());
    // The name may by now belong to another File, which must stay cached.
    if (it != openFiles_.end() && it->second.get() == file.get()) openFiles_.erase(it);
  }
  file = nullptr;
}

void Directory::ReleaseCachedFileByName(const WString& name) {
  Ref<File> released;  // dropped after the lock is left
  std::lock_guard lock(openFilesMutex_);
  auto it = openFiles_.find(name);
  if (it == openFiles_.end()) return;
  released = std::move(it->second);
  openFiles_.erase(it);
}

void Directory::ReleaseIdleDescriptors() {
  // The copied references keep the files alive once the lock is left, so descriptors are released
  // without holding it.
  std::vector<Ref<File>> files;
  {
    std::lock_guard lock(openFilesMutex_);
    files.reserve(openFiles_.size());
    for (const auto& [name, file] : openFiles_) files.push_back(file);
  }
  for (const Ref<File>& file : files) file->ReleaseDescriptor();
}

Ref<File> Directory::TakeCachedFile(const WString& name) {
  std::lock_guard lock(openFilesMutex_);
  auto it = openFiles_.find(name);
  if (it == openFiles_.end()) return nullptr;
  Ref<File> file = std::move(it->second);
  openFiles_.erase(it);
  return file;
}

std::unique_ptr<CompoundFileWriter> Directory::CreateCompoundFile(const WString& name) {
  return std::make_unique<CompoundFileWriter>(OpenFile(name, false));
}

Ref<CompoundFileReader> Directory::OpenCompoundFile(const WString& name) {
  return MakeRef<CompoundFileReader>(OpenCachedFile(name));
}

void Directory::SyncFile(const WString& name) { OpenFile(name, true)->Flush(); }

bool Directory::ReplaceDurably(const WString& tempName, const WString& name) {
  SyncFile(tempName);
  return ReplaceSyncedDurably(tempName, name);
}

bool Directory::ReplaceSyncedDurably(const WString& tempName, const WString& name) {
  // False can also mean that the new file is in place but the sync failed.
  return ReplaceFile(tempName, name) && Sync();
}

bool Directory::ReplacePairDurably(const WString& dataTempName, const WString& dataName, const WString& indexTempName,
                                   const WString& indexName) {
  SyncFile(dataTempName);
  SyncFile(indexTempName);
  // Without this order a crash could leave the new index over the old data
  // (or the reverse).
  if (FileExists(indexName) && (!DeleteFile(indexName) || FileExists(indexName))) return false;
  // The index's removal must be durable before the data changes; after that, a crash before the
  // last replacement leaves no index rather than a mismatched one.
  if (!Sync()) return false;
  if (!ReplaceFile(dataTempName, dataName) || !Sync()) return false;
  return ReplaceFile(indexTempName, indexName) && Sync();
}

}  // namespace Toveld
