/*
 * Passes client calls on to the one collection manager of the process and turns its C++ results
 * and exceptions into COM values and HRESULTs. A typical member checks its pointers first and then
 * does its work inside Run, which hands the body to the shared member frame with the interface and
 * source name for the error report. Names and paths go in as core text through BstrText; lists
 * come back as a recordset or as an array of records. Since the object holds no state, two calls
 * in a row may see different collections.
 */
#include "server/com/CollectionManagerObject.h"

#include <utility>
#include <vector>

#include "collections/CollectionManager.h"
#include "collections/CollectionManagerImpl.h"
#include "platform/com/ComObject.h"
#include "runtime/ErrorCodes.h"
#include "server/com/BstrText.h"
#include "server/com/CollectionObject.h"
#include "server/com/IdleTimeout.h"
#include "server/com/MemberFrame.h"
#include "server/com/RecordArray.h"
#include "server/com/Recordsets.h"
#include "server/typelib/ToveldLib.h"
#include "server/typelib/ToveldLibRecords.h"

namespace Toveld {

namespace {

constexpr char16_t kSource[] = u"Toveld.CollectionManager.1";

// The body returns an HRESULT of its own, so a member can fail in two ways: by an exception, which
// the frame translates, or by returning a failure code, as GetAllCollectionStatus2 does.
template <typename Body>
HRESULT Run(Body&& body) {
  return RunMember(IID_ICollectionManager, kSource, std::forward<Body>(body));
}

CollectionManagerImpl& Manager() { return CollectionManager::Instance(); }

}  // namespace

// Both statics are built on the first call and then shared by all objects. The bound members carry
// no names here, so their order has to follow the interface; a new member goes into the list at
// the same place as in ICollectionManager.
const DispatchTable& CollectionManagerObjectTable() {
  using ToveldLib::ICollectionManager;
  static const TypeLibInterface& face = ToveldLibInterface(IID_ICollectionManager);
  static const DispatchTable table(
      IID_ICollectionManager, face.name, face.help,
      BindMembers(face,
                  {Bind<&ICollectionManager::CreateCollection>(), Bind<&ICollectionManager::DeleteCollection>(),
                   Bind<&ICollectionManager::CloseCollection>(), Bind<&ICollectionManager::DisableCollection>(),
                   Bind<&ICollectionManager::EnableCollection>(), Bind<&ICollectionManager::GetCollection>(),
                   Bind<&ICollectionManager::GetAllCollectionStatus>(),
                   Bind<&ICollectionManager::get_NumberOfCollections>(), Bind<&ICollectionManager::Shutdown>(),
                   Bind<&ICollectionManager::PurgeCollection>(), Bind<&ICollectionManager::CollectionExists>(),
                   Bind<&ICollectionManager::GetAllCollectionStatus2>(), Bind<&ICollectionManager::get_DefaultPath>(),
                   Bind<&ICollectionManager::AddCollection>(), Bind<&ICollectionManager::RemoveCollection>(),
                   Bind<&ICollectionManager::MergeCollections>(), Bind<&ICollectionManager::AddRemoteCollection>()}));
  return table;
}

// Each cast picks the base whose vtable the client asked for. With several bases these pointers
// differ, so returning plain this as void* would hand out the wrong vtable. IDispatch is answered
// through ICollectionManager, which derives from it. Null means that the interface is not offered
// here.
void* CollectionManagerObject::Face(REFIID iid) {
  if (iid == IID_ICollectionManager || iid == IID_IDispatch) return static_cast<ToveldLib::ICollectionManager*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

HRESULT CollectionManagerObject::CreateCollection(BSTR collectionName, BSTR collectionPath) {
  return Run([&] {
    Manager().CreateCollection(BstrText(collectionName), BstrText(collectionPath));
    return S_OK;
  });
}

HRESULT CollectionManagerObject::DeleteCollection(BSTR collectionName) {
  return Run([&] {
    Manager().DeleteCollection(BstrText(collectionName));
    return S_OK;
  });
}

HRESULT CollectionManagerObject::CloseCollection(BSTR collectionName) {
  return Run([&] {
    Manager().CloseCollection(BstrText(collectionName));
    return S_OK;
  });
}

HRESULT CollectionManagerObject::DisableCollection(BSTR collectionName) {
  return Run([&] {
    Manager().DisableCollection(BstrText(collectionName));
    return S_OK;
  });
}

HRESULT CollectionManagerObject::EnableCollection(BSTR collectionName) {
  return Run([&] {
    Manager().EnableCollection(BstrText(collectionName));
    return S_OK;
  });
}

HRESULT CollectionManagerObject::GetCollection(BSTR collectionName, IDispatch** collection) {
  if (collection == nullptr) return E_POINTER;
  *collection = nullptr;
  return Run([&] {
    Ref<Collection> found = Manager().GetCollection(BstrText(collectionName));
    // The object is asked for as IDispatch because the pointer is written straight into the
    // caller's IDispatch variable; another id would put a pointer of the wrong type there. The
    // reference to the core collection moves into the new object.
    return ComObjectOf<CollectionObject>::Create(IID_IDispatch, reinterpret_cast<void**>(collection),
                                                 std::move(found));
  });
}

HRESULT CollectionManagerObject::GetAllCollectionStatus(Recordset** status) {
  if (status == nullptr) return E_POINTER;
  *status = nullptr;
  return Run([&] {
    std::vector<CollectionInfo> list;
    Manager().GetAllCollectionStatus(list);
    std::vector<std::vector<ListCell>> rows;
    for (const CollectionInfo& info : list) {
      // The cells go in the order of the column list below: name, status, description. Change the
      // two together.
      rows.push_back({info.name, static_cast<int32_t>(info.status), info.description});
    }
    RecordsetOfList({{"CollectionName", VT_BSTR}, {"Status", VT_I2}, {"Description", VT_BSTR}}, rows, status);
    return S_OK;
  });
}

HRESULT CollectionManagerObject::get_NumberOfCollections(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  return Run([&] {
    *count = Manager().GetNumberOfCollections();
    return S_OK;
  });
}

// Sets the idle timeout to 0 and returns at once; collections are not closed by this call.
HRESULT CollectionManagerObject::Shutdown() {
  g_idleTimeout = 0;
  return S_OK;
}

HRESULT CollectionManagerObject::PurgeCollection(BSTR collectionName) {
  return Run([&] {
    Manager().PurgeCollection(BstrText(collectionName));
    return S_OK;
  });
}

// An unknown name is a normal answer here: VARIANT_FALSE with S_OK, where GetCollection reports an
// error.
HRESULT CollectionManagerObject::CollectionExists(BSTR collectionName, VARIANT_BOOL* exists) {
  if (exists == nullptr) return E_POINTER;
  *exists = Manager().CollectionExists(BstrText(collectionName)) ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CollectionManagerObject::GetAllCollectionStatus2(SAFEARRAY** status) {
  if (status == nullptr) return E_POINTER;
  return Run([&] {
    std::vector<CollectionInfo> list;
    Manager().GetAllCollectionStatus(list);
    const HRESULT made = MakeRecordArray(status, GUID_CollectionInfo, static_cast<uint32_t>(list.size()));
    if (FAILED(made)) return made;
    void* data = nullptr;
    // The data pointer may be used until SafeArrayUnaccessData; the array stays locked in between
    // and could not be destroyed by the client if the lock were left on.
    const HRESULT accessed = SafeArrayAccessData(*status, &data);
    if (FAILED(accessed)) return accessed;
    auto* records = static_cast<ToveldLib::CollectionInfo*>(data);
    for (size_t i = 0; i < list.size(); ++i) {
      records[i].collectionName = SysAllocString(list[i].name.c_str());
      records[i].Status = static_cast<int32_t>(list[i].status);
    }
    SafeArrayUnaccessData(*status);
    return S_OK;
  });
}

HRESULT CollectionManagerObject::get_DefaultPath(BSTR* path) {
  if (path == nullptr) return E_POINTER;
  return NewBstr(Manager().GetDefaultPath(), path);
}

// A null name or path is refused here with E_POINTER, before the frame and so without error
// information. In CreateCollection a null argument goes on to the manager as empty text.
HRESULT CollectionManagerObject::AddCollection(BSTR collectionName, BSTR collectionPath) {
  if (collectionName == nullptr || collectionPath == nullptr) return E_POINTER;
  return Run([&] {
    Manager().AddCollection(BstrText(collectionName), BstrText(collectionPath));
    return S_OK;
  });
}

HRESULT CollectionManagerObject::RemoveCollection(BSTR collectionName) {
  return Run([&] {
    Manager().RemoveCollection(BstrText(collectionName));
    return S_OK;
  });
}

HRESULT CollectionManagerObject::MergeCollections(BSTR collection1, BSTR collection2, VARIANT_BOOL asynchronous) {
  return Run([&] {
    // Any value but 0 counts as true, so a client that sends 1 gets the same as one that sends
    // VARIANT_TRUE, which is -1.
    Manager().MergeCollections(BstrText(collection1), BstrText(collection2), asynchronous != 0);
    return S_OK;
  });
}

HRESULT CollectionManagerObject::AddRemoteCollection(BSTR collectionName, BSTR host, int32_t port) {
  if (collectionName == nullptr || host == nullptr) return E_POINTER;
  return Run([&] {
    Manager().AddRemoteCollection(BstrText(collectionName), BstrText(host), port);
    return S_OK;
  });
}

}  // namespace Toveld
