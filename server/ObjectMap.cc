/*
 * Joins each registered class with the hooks found for its class id, and runs the registry script
 * of a single class. A class without hooks keeps null function pointers, which must be tested
 * before a call.
 */
#include "server/ObjectMap.h"

#include "server/ServerRegistry.h"
#include "server/com/ClassObjects.h"

namespace Toveld {

// Filled during static initialization, before main. Entries point at the registrations, which must
// therefore outlive the map.
std::vector<ObjectMapEntry> g_objectMap = [] {
  std::vector<ObjectMapEntry> entries;
  for (const RegisteredClass& registration : RegisteredClasses()) {
    ObjectMapEntry entry{&registration};
    if (const ClassObjectHooks* hooks = FindClassObjectHooks(*registration.coclass->clsid)) {
      entry.registerClassObject = hooks->registerClassObject;
      entry.revokeClassObject = hooks->revokeClassObject;
    }
    entries.push_back(entry);
  }
  return entries;
}();

HRESULT UpdateClassRegistry(const RegisteredClass& registration, bool registering) {
  const auto update = registering ? RegisterScript : UnregisterScript;
  return HResultFromWin32(update(ClassesRoot(), ClassScript(registration), ModuleReplacements()));
}

}  // namespace Toveld
