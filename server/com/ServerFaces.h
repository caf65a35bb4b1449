// ServerFaces: the C++ form of ToveldLib's interfaces IServer and
// ICollectionManager, their members in the library's vtable order.
#pragma once

#include <cstdint>

#include "platform/ado/AdoRecordset.h"
#include "platform/automation/Bstr.h"
#include "platform/automation/SafeArray.h"
#include "platform/com/Dispatch.h"

namespace Toveld::ToveldLib {

// Methods take their vtable slots in declaration order after those of IDispatch. Inserting or
// moving one would send callers built against the old order to the wrong method.
class IServer : public IDispatch {
 public:
  virtual HRESULT get_AvailableCrawlers(Recordset** crawlers) = 0;

 protected:
  // Protected and not virtual: nobody can delete through the interface, lifetime stays with
  // Release, and the destructor takes no vtable slot.
  ~IServer() = default;
};

class ICollectionManager : public IDispatch {
 public:
  virtual HRESULT CreateCollection(BSTR collectionName, BSTR collectionPath) = 0;
  virtual HRESULT DeleteCollection(BSTR collectionName) = 0;
  virtual HRESULT CloseCollection(BSTR collectionName) = 0;
  virtual HRESULT DisableCollection(BSTR collectionName) = 0;
  virtual HRESULT EnableCollection(BSTR collectionName) = 0;
  // Hands out plain IDispatch, so a caller that wants a more specific interface has to query for
  // it.
  virtual HRESULT GetCollection(BSTR collectionName, IDispatch** collection) = 0;
  virtual HRESULT GetAllCollectionStatus(Recordset** status) = 0;
  virtual HRESULT get_NumberOfCollections(int32_t* count) = 0;
  virtual HRESULT Shutdown() = 0;
  virtual HRESULT PurgeCollection(BSTR collectionName) = 0;
  virtual HRESULT CollectionExists(BSTR collectionName, VARIANT_BOOL* exists) = 0;
  virtual HRESULT GetAllCollectionStatus2(SAFEARRAY** status) = 0;
  virtual HRESULT get_DefaultPath(BSTR* path) = 0;
  virtual HRESULT AddCollection(BSTR collectionName, BSTR collectionPath) = 0;
  virtual HRESULT RemoveCollection(BSTR collectionName) = 0;
  // VARIANT_BOOL is 16 bits wide with -1 as true, so implementations should test for nonzero and
  // not compare with 1.
  virtual HRESULT MergeCollections(BSTR collection1, BSTR collection2, VARIANT_BOOL asynchronous) = 0;
  virtual HRESULT AddRemoteCollection(BSTR collectionName, BSTR host, int32_t port) = 0;

 protected:
  ~ICollectionManager() = default;
};

}  // namespace Toveld::ToveldLib
