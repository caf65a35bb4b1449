// ObjectMap: the COM classes the server makes for its clients, each with
// what registers it in the registry and what offers its class object while
// the server runs.
//
// The server registers every entry's class object when it starts and
// revokes them when it stops, and runs every entry's registration with its
// own. The map is empty until COM classes are added to it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/HResult.h"

namespace Toveld {

struct ObjectMapEntry {
  // Writes (true) or removes (false) the class's registry keys.
  HRESULT (*updateRegistry)(bool registering);
  // Offers the class object to clients; stores the cookie that revokes it.
  HRESULT (*registerClassObject)(uint32_t* cookie);
  void (*revokeClassObject)(uint32_t cookie);
  uint32_t cookie = 0;  // of the current registration; 0 when none
};

extern std::vector<ObjectMapEntry> g_objectMap;

}  // namespace Toveld
