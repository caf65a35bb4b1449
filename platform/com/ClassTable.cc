/*
 * Keeps a mutex-guarded list of registered class objects and creates objects through it.
 * Registration adds an entry with one reference, hidden if suspended; resuming makes the entries
 * visible and revoking takes one out. CoCreateInstance goes through CoGetClassObject, which goes
 * through FindClassObject, so the visibility and context rules are applied in one place.
 */
#include "platform/com/ClassTable.h"

#include <mutex>
#include <vector>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComPtr.h"

namespace Toveld {
namespace {

struct Registration {
  uint32_t cookie;
  CLSID clsid;
  IUnknown* classObject;  // one reference, held until revoked
  uint32_t context;
  bool visible;
};

struct Table {
  std::mutex mutex;
  std::vector<Registration> registrations;
  uint32_t lastCookie = 0;
};

Table& TheTable() {
  static Table* table = new Table;  // lives to the end of the process
  return *table;
}

// The class object of the first visible registration, with a reference.
ComPtr<IUnknown> FindClassObject(REFCLSID clsid, uint32_t context) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  for (const Registration& registration : table.registrations) {
    // One shared context bit is enough: a class registered with CLSCTX_LOCAL_SERVER (0x4) is found
    // with CLSCTX_ALL (0x15) but not with CLSCTX_INPROC_SERVER (0x1).
    if (registration.visible && registration.clsid == clsid && (registration.context & context) != 0) {
      // The reference is taken under the lock; otherwise a revoke on another thread could drop the
      // table's reference before the caller has its own.
      registration.classObject->AddRef();
      return ComPtr<IUnknown>(registration.classObject);
    }
  }
  return ComPtr<IUnknown>();
}

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, uint32_t context, uint32_t flags,
                              uint32_t* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (classObject == nullptr || (flags & ~(REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED)) != 0) return E_INVALIDARG;
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  try {
    // The new cookie is only computed here. If push_back throws, lastCookie has not moved and no
    // reference has been taken, so there is nothing to undo.
    table.registrations.push_back({table.lastCookie + 1, clsid, classObject, context,
                                   (flags & REGCLS_SUSPENDED) == 0});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  classObject->AddRef();
  *cookie = ++table.lastCookie;
  return S_OK;
}

HRESULT CoResumeClassObjects() {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  for (Registration& registration : table.registrations) registration.visible = true;
  return S_OK;
}

HRESULT CoRevokeClassObject(uint32_t cookie) {
  // Carries the table's reference out of the locked block. The last Release may run a destructor
  // that calls back into this table, and std::mutex is not recursive. Null can stand for "not
  // found" because registration refuses null class objects.
  IUnknown* classObject = nullptr;
  {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    for (auto it = table.registrations.begin(); it != table.registrations.end(); ++it) {
      if (it->cookie == cookie) {
        classObject = it->classObject;
        table.registrations.erase(it);
        break;
      }
    }
  }
  if (classObject == nullptr) return CO_E_OBJNOTREG;
  classObject->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const ComPtr<IUnknown> classObject = FindClassObject(clsid, context);
  if (!classObject) return REGDB_E_CLASSNOTREG;
  return classObject->QueryInterface(iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Holds the factory through CreateInstance, even if the class is revoked meanwhile.
  ComPtr<IClassFactory> factory;
  const HRESULT found = CoGetClassObject(clsid, context, IID_IClassFactory, factory.OutVoid());
  if (FAILED(found)) return found;
  return factory->CreateInstance(outer, iid, object);
}

}  // namespace Toveld
