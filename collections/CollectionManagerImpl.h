// CollectionManagerImpl: the server's one list of collections, by name and
// by id, kept in "collection.dat" in the bin folder (CollectionListFile.h),
// and where a collection is created, added, looked up, closed, disabled,
// enabled, purged, deleted, removed, renamed or merged into another.
//
// Construction sets up what every collection needs (CollectionServices.h)
// and installs its pool as the process's shared pool, then reads the list
// and opens each local collection: one whose folder is missing logs "Error
// reading collection %ls directory %ls" and is left out; one that cannot be
// opened is left out too. A collection listed as disabled is disabled
// again. A collection of another server is listed as a remote collection
// (by name only, not in the id index) without contacting that server.
//
// Names compare without regard to letter case; the list is kept in that
// order. A name must be one plain file name (CheckCollectionName, 64). No
// two listed collections share a folder, nor a folder with a partition.
// Every by-name operation raises 1 (the name) for a name not listed.
// collection.dat is written after create, add, remote add, delete, remove, disable,
// enable, merge and rename; a collection is written as disabled only when
// its status is exactly disabled (3) then.
//
// Thread-safety: any thread may call any operation. One re-entrant lock
// guards the list, the id index, the next id and the writing of the file;
// close, disable and enable run the collection's own operation outside it,
// every other operation (a synchronous merge included) holds it throughout.
//
// Destruction waits for running merges, flushes every local collection
// (WriteAcceptedDocuments), drops every collection, then CollectionServices
// tears down in its order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "collections/CollectionListFile.h"
#include "collections/CollectionServices.h"
#include "collections/interfaces/Collection.h"
#include "runtime/Directory.h"
#include "runtime/Mutex.h"
#include "runtime/Ref.h"
#include "runtime/SharedPoolScope.h"
#include "runtime/Text.h"
#include "runtime/Thread.h"

namespace Toveld {

// One line of the status list.
struct CollectionInfo {
  WString name;  // as listed
  CollectionStatus status = COLLECTION_IN_USE;
  WString description;
};

class CollectionManagerImpl final : public Thread {
 public:
  // Folders from ServerDirectories: the bin folder holds collection.dat, the
  // collections folder is the default path.
  CollectionManagerImpl();
  ~CollectionManagerImpl() override;

  // A new collection, with the next id, in the sub-folder `name` of
  // `folder` (of the default path when `folder` is empty), unless that
  // sub-folder is another collection's: one that a listed collection uses
  // (one renamed since keeps its folder), or one that holds anything (a
  // collection removed from the list keeps its folder, to be added back).
  // Then in the first "name-2", "name-3"... that is nobody's and holds
  // nothing. With `folder` given, 89 (the folder, the collection) when a
  // listed collection uses the sub-folder `name`. 64 for a bad name, 0
  // (the name) for a listed one, 87 for a folder with a control character,
  // 82 for a relative one; what opening the folder raises. Logs
  // "Collection %ls created".
  Ref<Collection> CreateCollection(const WString& name, const WString& folder);
  // Lists the collection in `folder` itself under `name`, with the next id.
  // As create; 20 (the folder) for an empty folder or one that does not
  // exist or is no folder, making nothing. Logs "Collection %ls added".
  Ref<Collection> AddCollection(const WString& name, const WString& folder);
  // The collection's AddPartition, refused with 89 when the folder is one
  // that a listed collection or one of its partitions uses (the folder of
  // another server's collection is its own). 87 and 82 as
  // CheckPartitionFolder.
  void AddPartition(Collection& collection, const WString& path);

  // Lists the collection `name` of the server at host:port: asks that
  // server for the collection's id (before the lock is taken), then lists a
  // remote collection (RemoteCollectionImpl.h) with that id as its handle,
  // in the id index too unless a collection has the id already, and saves
  // it as "host:port". The errors of the exchange (30 when the server
  // cannot be reached) and the server's own (1 for a name it does not
  // list) leave nothing listed; 0 (the name) for a name listed here. Logs
  // "Remote Collection %ls added".
  Ref<Collection> AddRemoteCollection(const WString& name, const WString& host, int32_t port);

  Ref<Collection> GetCollection(const WString& name);
  // 34 (the id) for an id not in the index.
  Ref<Collection> GetCollectionById(int32_t id);
  bool CollectionExists(const WString& name);
  int32_t GetNumberOfCollections();
  // The collections folder, ending with '/'.
  WString GetDefaultPath() const { return defaultPath_; }
  // The documents of every listed collection; one that fails counts 0.
  int32_t GetNumDocsInAllCollections();
  // Replaces `list` by one line per listed collection, in name order.
  void GetAllCollectionStatus(std::vector<CollectionInfo>& list);

  // The collection's own operation; disable and enable then save.
  void CloseCollection(const WString& name);
  void DisableCollection(const WString& name);
  void EnableCollection(const WString& name);
  // Logs "Collection %ls Purged"; a failing purge is logged (level 1 of the
  // collection's log) and passed on.
  void PurgeCollection(const WString& name);
  // Deletes the collection's documents and folder (Collection::
  // DeleteCollection), then unlists it.
  void DeleteCollection(const WString& name);
  // The same for the collection object itself (a client's own delete of
  // it), under whatever name it is listed; one that is no longer listed has
  // its data deleted all the same.
  void DeleteCollection(Collection& collection);
  // Unlists the collection; its folder stays. All three log "Collection
  // %ls deleted" (the name given, or the one it is listed under).
  void RemoveCollection(const WString& name);
  // Lists the collection under `newName`, which a local collection then
  // answers as its name (CollectionImpl::Rename); its folder stays. 64 for
  // a bad new name, 0 when another collection has it. True.
  bool RenameCollection(const WString& oldName, const WString& newName);
  // Brings the documents of `name2` into `name1` and deletes `name2`. 11
  // for one name (in any case). `name2` is closed and unlisted first; then
  // the merge runs here, or on a thread of its own when `asynchronous`:
  // `name2` is flushed (so that the documents it holds in memory are in its
  // folder), merged into `name1`, `name1` optimized and `name2` deleted
  // (logged as a delete is). A merge that fails is logged and, when `name2`
  // was not deleted yet, lists it again; a synchronous one then raises the
  // failure.
  void MergeCollections(const WString& name1, const WString& name2, bool asynchronous);

  // Writes to disk what every local collection accepted and holds in
  // memory (also one that a reference held elsewhere keeps alive), whatever
  // its state: the server's stop. A collection that cannot write its
  // documents is logged ("Flushing collection NAME ended by error N:
  // message", with the system's cause); false when any could not.
  bool WriteAcceptedDocuments();

  // The merge job; `argument` is a MergeJob it deletes.
  void Run(void* argument) override;

 private:
  struct MergeJob {
    Ref<Collection> into;
    Ref<Collection> merged;
    WString mergedName;
  };
  using NameMap = std::map<WString, Ref<Collection>, NoCaseLess>;

  void Load();
  void Save();
  // REQUIRES: the lock is held. Raises 1 for a name not listed.
  NameMap::iterator Find(const WString& name);
  Ref<Collection> Lookup(const WString& name);
  // True when `name` is listed in any case.
  bool IsListed(const WString& name) const;
  // Lists the remote collection of a "host:port" entry of the list, by
  // name only (not in the id index), without contacting its server.
  void ListRemote(const CollectionListFile::Entry& entry);
  // Opens the collection in the folder `chooseFolder` gives (under the
  // lock), lists it with the next id and saves.
  Ref<Collection> ListNew(const WString& name, const std::function<WString()>& chooseFolder);
  // REQUIRES: the lock. The name of the listed local collection whose
  // folder, or one of whose partitions' folders, is `folder`; empty when
  // none.
  WString FolderUser(const WString& folder);
  // REQUIRES: the lock. 89 when FolderUser names a collection.
  void RequireUnusedFolder(const WString& folder);
  // REQUIRES: the lock. The folder of a new collection `name` in `base`
  // (the default path when empty; see CreateCollection).
  WString FreeCollectionFolder(const WString& base, const WString& name);
  // Unlists the collection at `entry` (its id only when the index holds it
  // under that id) and saves.
  void Unlist(NameMap::iterator entry);
  // Deletes the collection at `entry`, unlists it and logs it under `name`
  // (a copy: the entry goes).
  void Delete(NameMap::iterator entry, WString name);
  void Insert(const WString& name, const Ref<Collection>& collection);
  // Runs the job; a failure is logged, `merged` listed again when it was
  // not being deleted yet, and the failure raised.
  void RunMerge(MergeJob& job);
  void ListAgain(MergeJob& job);

  const WString workingPath_;
  const WString defaultPath_;
  Ref<Directory> workingDirectory_;
  // Destroyed after every member below: the collections go before it.
  CollectionServices services_;
  SharedPoolScope poolScope_;
  Ref<Directory> defaultDirectory_;  // null when it did not open
  CollectionListFile listFile_;
  NameMap collections_;
  std::unordered_map<int32_t, Ref<Collection>> byId_;
  uint32_t nextId_ = 0;
  Mutex lock_;

  // Asynchronous merges still running.
  std::mutex mergesLock_;
  std::condition_variable mergesEnded_;
  int32_t runningMerges_ = 0;
};

}  // namespace Toveld
