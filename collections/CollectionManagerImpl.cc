#include "collections/CollectionManagerImpl.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "collections/CollectionFolders.h"
#include "collections/CollectionImpl.h"
#include "collections/remote/RemoteCollectionImpl.h"
#include "collections/remote/RemoteEndpoint.h"
#include "collections/remote/RemoteOperationCodes.h"
#include "runtime/DescriptorCache.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

Ref<Directory> OpenWorkingDirectory(const WString& workingPath, const WString& defaultPath) {
  OutputToGeneralLog("Default collection path %ls", defaultPath);
  OutputToGeneralLog("Working directory %ls", workingPath);
  return MakeFSDirectory(workingPath, false);
}

bool IsFolder(const WString& path) {
  FileInfo info;
  return !path.empty() && GetFileInfo(path, info) == 0 && info.mode == FileInfo::kFolder;
}

// True when nothing is at `path`, or an empty folder: a new collection may
// live there without taking over what another left (a collection removed
// from the list keeps its folder, to be listed again).
bool IsFreeFolder(const WString& path) {
  FileInfo info;
  if (GetFileInfo(path, info) != 0) return true;
  if (info.mode != FileInfo::kFolder) return false;
  DirIterator entries(path);
  for (WString name; entries.Next(name);) {
    if (name != u"." && name != u"..") return false;
  }
  return !entries.Failed();
}

}  // namespace

CollectionManagerImpl::CollectionManagerImpl()
    : workingPath_(ServerDirectories::Instance().GetBinDir()),
      defaultPath_(ServerDirectories::Instance().GetCollectionsDir()),
      workingDirectory_(OpenWorkingDirectory(workingPath_, defaultPath_)),
      services_(*workingDirectory_, workingPath_),
      poolScope_(services_.Pool()),
      listFile_(workingDirectory_, workingPath_, defaultPath_) {
  try {
    defaultDirectory_ = MakeFSDirectory(defaultPath_, false);
  } catch (const ServerRuntimeError&) {
    OutputToGeneralLog("Warning:  Default collection path not found");
  }
  // Read after the Java VM raised the limit, which it does when it starts.
  OutputToGeneralLog(
      "Open files: the server may hold %I64d; the files of the collections' indexes keep at most %I64d of them "
      "open, closing those used least recently when they need more",
      static_cast<int64_t>(DescriptorCache::SoftLimit()), static_cast<int64_t>(DescriptorCache::Instance().Bound()));
  Load();
}

CollectionManagerImpl::~CollectionManagerImpl() {
  {
    // A merge thread holds collections and takes the lock to list one again.
    std::unique_lock merges(mergesLock_);
    mergesEnded_.wait(merges, [this] { return runningMerges_ == 0; });
  }
  // A collection can outlive the manager (a Java client's object, which
  // the VM never releases, holds it), so that its own destruction would
  // never flush it: everything each one accepted is written now.
  WriteAcceptedDocuments();
}

bool CollectionManagerImpl::WriteAcceptedDocuments() {
  NameMap listed;
  {
    MutexGuard guard(lock_);
    listed = collections_;
  }
  bool written = true;
  for (const auto& [name, collection] : listed) {
    auto* local = dynamic_cast<CollectionImpl*>(collection.get());
    if (local == nullptr) continue;
    try {
      const LogSinkScope sink(local);
      local->GetIndexManager().Flush(false);
    } catch (...) {
      LogDroppedException("Flushing collection " + ToUtf8String(name));
      written = false;
    }
  }
  return written;
}

void CollectionManagerImpl::Load() {
  MutexGuard guard(lock_);
  CollectionListFile::List list = listFile_.Load();
  for (CollectionListFile::Entry& entry : list.entries) {
    if (entry.location == CollectionListFile::Location::kRemote) {
      ListRemote(entry);
      continue;
    }
    if (!IsFolder(entry.folder)) {
      OutputToGeneralLog("Error reading collection %ls directory %ls", entry.name, entry.folder);
      continue;
    }
    try {
      // The name becomes the collection's log file name: a damaged list
      // must not point it elsewhere.
      CheckListedCollectionName(entry.name);
      if (IsListed(entry.name)) throw ServerRuntimeError(kErrorCollectionExists, entry.name);
      Ref<Collection> collection(new CollectionImpl(entry.folder, entry.name, static_cast<int32_t>(entry.id)));
      Insert(entry.name, collection);
      if (entry.disabled) collection->DisableCollection();
    } catch (...) {
      LogDroppedException("Opening collection " + ToUtf8String(entry.name));
    }
  }
  nextId_ = list.nextId;
}

void CollectionManagerImpl::Save() {
  MutexGuard guard(lock_);
  CollectionListFile::List list;
  list.nextId = nextId_;
  for (const auto& [name, collection] : collections_) {
    const uint32_t id = static_cast<uint32_t>(collection->GetId());
    if (dynamic_cast<RemoteCollectionImpl*>(collection.get()) != nullptr) {
      list.entries.push_back({name, CollectionListFile::Location::kRemote, collection->GetPath(), false, id});
      continue;
    }
    list.entries.push_back(
        listFile_.LocalEntry(name, collection->GetPath(), collection->GetStatus() == COLLECTION_DISABLED, id));
  }
  listFile_.Save(list);
}

CollectionManagerImpl::NameMap::iterator CollectionManagerImpl::Find(const WString& name) {
  const auto found = collections_.find(name);
  if (found == collections_.end()) throw ServerRuntimeError(kErrorNoSuchCollection, name);
  return found;
}

Ref<Collection> CollectionManagerImpl::Lookup(const WString& name) {
  MutexGuard guard(lock_);
  return Find(name)->second;
}

bool CollectionManagerImpl::IsListed(const WString& name) const { return collections_.contains(name); }

void CollectionManagerImpl::ListRemote(const CollectionListFile::Entry& entry) {
  // "host:port"; the server is not asked anything until the collection is
  // used.
  const size_t colon = entry.folder.find(u':');
  const WString host = entry.folder.substr(0, colon);
  const int32_t port = colon == WString::npos ? 0 : ParseInt32(WStringView(entry.folder).substr(colon + 1));
  if (IsListed(entry.name)) {
    OutputToGeneralLog("Error reading collection %ls: the name is listed twice", entry.name);
    return;
  }
  collections_.emplace(entry.name, MakeRef<RemoteCollectionImpl>(host, port, entry.name, entry.id));
}

void CollectionManagerImpl::Insert(const WString& name, const Ref<Collection>& collection) {
  collections_.emplace(name, collection);
  // An id already taken keeps its collection: ids of a damaged list or of
  // another server may repeat.
  byId_.emplace(collection->GetId(), collection);
}

WString CollectionManagerImpl::FolderUser(const WString& folder) {
  for (const auto& [name, collection] : collections_) {
    auto* local = dynamic_cast<CollectionImpl*>(collection.get());
    if (local == nullptr) continue;
    if (local->UsesFolder(folder)) return name;
  }
  return WString();
}

void CollectionManagerImpl::RequireUnusedFolder(const WString& folder) {
  const WString user = FolderUser(folder);
  if (!user.empty()) throw ServerRuntimeError(kErrorFolderInUse, folder, user);
}

WString CollectionManagerImpl::FreeCollectionFolder(const WString& base, const WString& name) {
  const auto isFree = [this](const WString& folder) { return FolderUser(folder).empty() && IsFreeFolder(folder); };
  const WString folder = NewCollectionFolder(base, defaultPath_, name);
  if (isFree(folder)) return folder;
  for (int32_t suffix = 2;; ++suffix) {
    const WString other = NewCollectionFolder(base, defaultPath_, name + u"-" + WidenLatin1(std::to_string(suffix)));
    if (isFree(other)) return other;
  }
}

Ref<Collection> CollectionManagerImpl::ListNew(const WString& name, const std::function<WString()>& chooseFolder) {
  MutexGuard guard(lock_);
  if (IsListed(name)) throw ServerRuntimeError(kErrorCollectionExists, name);
  const WString folder = chooseFolder();
  while (byId_.contains(static_cast<int32_t>(nextId_))) ++nextId_;
  Ref<Collection> collection(new CollectionImpl(folder, name, static_cast<int32_t>(nextId_)));
  Insert(name, collection);
  ++nextId_;
  Save();
  return collection;
}

Ref<Collection> CollectionManagerImpl::CreateCollection(const WString& name, const WString& folder) {
  CheckCollectionName(name);
  if (!folder.empty()) CheckCollectionFolder(folder);
  Ref<Collection> collection = ListNew(name, [&] {
    // A folder given names where the collection goes: a listed collection
    // there is an error, not a reason to go elsewhere.
    if (!folder.empty()) RequireUnusedFolder(NewCollectionFolder(folder, defaultPath_, name));
    return FreeCollectionFolder(folder, name);
  });
  OutputToGeneralLog("Collection %ls created", name);
  return collection;
}

Ref<Collection> CollectionManagerImpl::AddCollection(const WString& name, const WString& folder) {
  CheckCollectionName(name);
  // An empty folder would become the root folder.
  if (folder.empty()) throw ServerRuntimeError(kErrorNotAFolder, folder);
  CheckCollectionFolder(folder);
  Ref<Collection> collection = ListNew(name, [&] {
    WString chosen = WithTrailingSeparator(folder);
    RequireUnusedFolder(chosen);
    // Adding lists what is there: a mistyped path must not become a new,
    // empty collection.
    if (!IsFolder(chosen)) throw ServerRuntimeError(kErrorNotAFolder, folder);
    return chosen;
  });
  OutputToGeneralLog("Collection %ls added", name);
  return collection;
}

void CollectionManagerImpl::AddPartition(Collection& collection, const WString& path) {
  if (dynamic_cast<CollectionImpl*>(&collection) == nullptr) {
    // The folder is one of the other server's.
    collection.AddPartition(path);
    return;
  }
  CheckPartitionFolder(path);
  MutexGuard guard(lock_);
  RequireUnusedFolder(path);
  collection.AddPartition(path);
}

Ref<Collection> CollectionManagerImpl::AddRemoteCollection(const WString& name, const WString& host, int32_t port) {
  // The other server is asked before the lock is taken: the list stays
  // usable while it answers.
  uint32_t handle = 0;
  RemoteEndpoint(host, port, 0, SocketPool::Instance())
      .Exchange(
          kRemoteManager, kManagerGetCollection, [&](Util::oXDR_Stream& out) { out.WriteString(name); },
          [&](Util::iXDR_Stream& in) { in.ReadU32(handle); });
  Ref<Collection> collection = MakeRef<RemoteCollectionImpl>(host, port, name, handle);
  {
    MutexGuard guard(lock_);
    if (IsListed(name)) throw ServerRuntimeError(kErrorCollectionExists, name);
    Insert(name, collection);
    Save();
  }
  OutputToGeneralLog("Remote Collection %ls added", name);
  return collection;
}

Ref<Collection> CollectionManagerImpl::GetCollection(const WString& name) { return Lookup(name); }

Ref<Collection> CollectionManagerImpl::GetCollectionById(int32_t id) {
  MutexGuard guard(lock_);
  const auto found = byId_.find(id);
  if (found == byId_.end()) throw ServerRuntimeError(kErrorNoSuchCollectionId, id);
  return found->second;
}

bool CollectionManagerImpl::CollectionExists(const WString& name) {
  MutexGuard guard(lock_);
  return collections_.contains(name);
}

int32_t CollectionManagerImpl::GetNumberOfCollections() {
  MutexGuard guard(lock_);
  return static_cast<int32_t>(collections_.size());
}

int32_t CollectionManagerImpl::GetNumDocsInAllCollections() {
  MutexGuard guard(lock_);
  int32_t count = 0;
  for (const auto& entry : collections_) {
    try {
      count += entry.second->GetNumberOfDocuments(kLanguageAll);
    } catch (const ServerRuntimeError&) {
      // A disabled or failing collection counts nothing.
    }
  }
  return count;
}

void CollectionManagerImpl::GetAllCollectionStatus(std::vector<CollectionInfo>& list) {
  list.clear();
  MutexGuard guard(lock_);
  for (const auto& [name, collection] : collections_) {
    list.push_back({name, collection->GetStatus(), collection->GetDescription()});
  }
}

void CollectionManagerImpl::CloseCollection(const WString& name) { Lookup(name)->CloseCollection(); }

void CollectionManagerImpl::DisableCollection(const WString& name) {
  Lookup(name)->DisableCollection();
  Save();
}

void CollectionManagerImpl::EnableCollection(const WString& name) {
  Lookup(name)->EnableCollection();
  Save();
}

void CollectionManagerImpl::PurgeCollection(const WString& name) {
  MutexGuard guard(lock_);
  // A failing purge is in the collection's log and goes to the caller.
  Find(name)->second->PurgeCollection();
  OutputToGeneralLog("Collection %ls Purged", name);
}

void CollectionManagerImpl::Unlist(NameMap::iterator entry) {
  const WString name = entry->first;
  const Ref<Collection> collection = entry->second;
  const auto byId = byId_.find(collection->GetId());
  const bool indexed = byId != byId_.end() && byId->second.get() == collection.get();
  if (indexed) byId_.erase(byId);
  collections_.erase(entry);
  try {
    Save();
  } catch (...) {
    // The list stays as collection.dat still has it.
    collections_.emplace(name, collection);
    if (indexed) byId_.emplace(collection->GetId(), collection);
    throw;
  }
}

void CollectionManagerImpl::DeleteCollection(const WString& name) {
  MutexGuard guard(lock_);
  Delete(Find(name), name);
}

void CollectionManagerImpl::DeleteCollection(Collection& collection) {
  MutexGuard guard(lock_);
  const auto entry = std::find_if(collections_.begin(), collections_.end(),
                                  [&](const auto& listed) { return listed.second.get() == &collection; });
  if (entry != collections_.end()) {
    Delete(entry, entry->first);
    return;
  }
  // No longer listed (a merge took it out): its data goes all the same.
  collection.DeleteCollection();
  OutputToGeneralLog("Collection %ls deleted", collection.GetName());
}

void CollectionManagerImpl::Delete(NameMap::iterator entry, WString name) {
  entry->second->DeleteCollection();
  Unlist(entry);
  OutputToGeneralLog("Collection %ls deleted", name);
}

void CollectionManagerImpl::RemoveCollection(const WString& name) {
  MutexGuard guard(lock_);
  Unlist(Find(name));
  OutputToGeneralLog("Collection %ls deleted", name);
}

bool CollectionManagerImpl::RenameCollection(const WString& oldName, const WString& newName) {
  CheckCollectionName(newName);
  MutexGuard guard(lock_);
  const auto entry = Find(oldName);
  // The same collection may take its name in another case.
  const auto other = collections_.find(newName);
  if ((other != collections_.end() && other != entry) || (other == collections_.end() && IsListed(newName))) {
    throw ServerRuntimeError(kErrorCollectionExists, newName);
  }
  const Ref<Collection> collection = entry->second;
  collections_.erase(entry);
  collections_.emplace(newName, collection);
  // A local collection answers its new name (a remote one keeps the name
  // its own server knows it by).
  if (auto* local = dynamic_cast<CollectionImpl*>(collection.get())) local->Rename(newName);
  Save();
  return true;
}

void CollectionManagerImpl::MergeCollections(const WString& name1, const WString& name2, bool asynchronous) {
  if (EqualsNoCase(name1, name2)) throw ServerRuntimeError(kErrorMergeWithItself);
  MutexGuard guard(lock_);
  const Ref<Collection> into = Find(name1)->second;
  const auto merged = Find(name2);
  // Both change: one takes documents in, the other is deleted.
  if (into->GetReadOnly()) throw ServerRuntimeError(kErrorCollectionReadOnly, name1);
  if (merged->second->GetReadOnly()) throw ServerRuntimeError(kErrorCollectionReadOnly, merged->first);
  auto job = std::make_unique<MergeJob>(MergeJob{into, merged->second, merged->first});
  job->merged->CloseCollection();
  Unlist(merged);
  if (!asynchronous) {
    RunMerge(*job);
    return;
  }
  {
    std::lock_guard merges(mergesLock_);
    ++runningMerges_;
  }
  // Without a thread of its own the merge runs here rather than being lost
  // with the count of running merges left up.
  MergeJob* started = job.release();
  if (!Start(started)) Run(started);
}

void CollectionManagerImpl::Run(void* argument) {
  std::unique_ptr<MergeJob> job(static_cast<MergeJob*>(argument));
  try {
    RunMerge(*job);
  } catch (...) {
    // Logged by RunMerge; nobody waits for this thread's result.
  }
  // Both collections go before the manager may.
  job.reset();
  std::lock_guard merges(mergesLock_);
  --runningMerges_;
  mergesEnded_.notify_all();
}

void CollectionManagerImpl::RunMerge(MergeJob& job) {
  bool deleting = false;
  try {
    // The merge reads the other collection from its folder: what it accepted
    // and still holds in memory must be there first.
    job.merged->Flush(false);
    job.into->MergeCollection(job.merged->GetPath());
    job.into->Optimize(false);
    deleting = true;
    job.merged->DeleteCollection();
    OutputToGeneralLog("Collection %ls deleted", job.mergedName);
  } catch (...) {
    LogDroppedException("Merging collection " + ToUtf8String(job.mergedName) + " into " +
                        ToUtf8String(job.into->GetName()));
    if (!deleting) ListAgain(job);
    throw;
  }
}

void CollectionManagerImpl::ListAgain(MergeJob& job) {
  // Its documents are all still in its folder; unless the name was taken
  // meanwhile it is listed again.
  try {
    MutexGuard guard(lock_);
    if (IsListed(job.mergedName)) throw ServerRuntimeError(kErrorCollectionExists, job.mergedName);
    Insert(job.mergedName, job.merged);
    Save();
  } catch (...) {
    LogDroppedException("Listing collection " + ToUtf8String(job.mergedName) + " again");
  }
}

}  // namespace Toveld
