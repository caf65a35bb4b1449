// CollectionManagerObject (CCollectionManager): the COM class
// CollectionManager, the client's face of the process's collection
// manager (CollectionManager::Instance): it creates, adds, lists, merges
// and removes collections. One object per process (SingletonFactory); it
// keeps nothing of its own.
//
// Every member but CollectionExists, DefaultPath and Shutdown runs in the
// member frame (MemberFrame.h) with the source
// "Toveld.CollectionManager.1": the manager's ServerRuntimeError reaches
// the client as 0x80040200 + its code with its message. Out pointers are
// checked (E_POINTER) and null on failure. Shutdown lets a local server
// end as soon as its last client object is released.
#pragma once

#include "platform/com/DispatchImpl.h"
#include "platform/com/NoConnectionPoints.h"
#include "platform/com/SupportErrorInfo.h"
#include "platform/com/ToveldGuids.h"
#include "server/com/ServerFaces.h"

namespace Toveld {

const DispatchTable& CollectionManagerObjectTable();

class CollectionManagerObject : public DispatchImpl<ToveldLib::ICollectionManager, &CollectionManagerObjectTable>,
                                public SupportsErrorInfoFor<IID_ICollectionManager>,
                                public NoConnectionPoints {
 public:
  using PrimaryInterface = ToveldLib::ICollectionManager;

  void* Face(REFIID iid);

  HRESULT CreateCollection(BSTR collectionName, BSTR collectionPath) override;
  HRESULT DeleteCollection(BSTR collectionName) override;
  HRESULT CloseCollection(BSTR collectionName) override;
  HRESULT DisableCollection(BSTR collectionName) override;
  HRESULT EnableCollection(BSTR collectionName) override;
  // A new collection object (CollectionObject) over the named collection;
  // an unknown name fails as the manager says, `*collection` null.
  HRESULT GetCollection(BSTR collectionName, IDispatch** collection) override;
  HRESULT GetAllCollectionStatus(Recordset** status) override;
  HRESULT get_NumberOfCollections(int32_t* count) override;
  HRESULT Shutdown() override;
  HRESULT PurgeCollection(BSTR collectionName) override;
  HRESULT CollectionExists(BSTR collectionName, VARIANT_BOOL* exists) override;
  // The HRESULT of MakeRecordArray when the record is not registered.
  HRESULT GetAllCollectionStatus2(SAFEARRAY** status) override;
  HRESULT get_DefaultPath(BSTR* path) override;
  HRESULT AddCollection(BSTR collectionName, BSTR collectionPath) override;
  HRESULT RemoveCollection(BSTR collectionName) override;
  HRESULT MergeCollections(BSTR collection1, BSTR collection2, VARIANT_BOOL asynchronous) override;
  // Lists the collection of the server at host:port (E_POINTER for a
  // null name or host); the manager's errors (30 when that server cannot
  // be reached).
  HRESULT AddRemoteCollection(BSTR collectionName, BSTR host, int32_t port) override;

 protected:
  CollectionManagerObject() = default;
  ~CollectionManagerObject() = default;
};

}  // namespace Toveld
