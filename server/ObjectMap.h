// ObjectMap: the COM classes the server makes for its clients, each with
// its registration (class id, ProgIDs, registry script) and what offers its
// class object while the server runs.
//
// The server registers every entry's class object when it starts and
// revokes them when it stops, and writes (or removes) every entry's
// registry script with its own registration. A class whose objects are not
// served yet has no class object: it is registered in the registry, but
// creating it fails with the class not registered.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/HResult.h"
#include "server/typelib/RegisteredClasses.h"

namespace Toveld {

struct ObjectMapEntry {
  const RegisteredClass* registration;
  // Offers the class object to clients; stores the cookie that revokes it.
  // Null while the class has no class object.
  HRESULT (*registerClassObject)(uint32_t* cookie) = nullptr;
  void (*revokeClassObject)(uint32_t cookie) = nullptr;
  uint32_t cookie = 0;  // of the current registration; 0 when none
};

// One entry per registered class, in their order.
extern std::vector<ObjectMapEntry> g_objectMap;

// Writes (true) or removes (false) the class's registry script, with
// "%MODULE%" the program's path. S_OK or the registry's error as an HRESULT.
HRESULT UpdateClassRegistry(const RegisteredClass& registration, bool registering);

}  // namespace Toveld
