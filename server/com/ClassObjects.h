// ClassObjects: the class objects of the COM classes the server serves:
// Server and CollectionManager (one object per process), document,
// Document2, DocParser and query (a new object per request). Registered
// for the local server, for many clients.
#pragma once

#include <cstdint>

#include "platform/Guid.h"
#include "platform/HResult.h"

namespace Toveld {

struct ClassObjectHooks {
  HRESULT (*registerClassObject)(uint32_t* cookie);
  void (*revokeClassObject)(uint32_t cookie);
};

// The hooks of the class, or null when it has no class object yet.
const ClassObjectHooks* FindClassObjectHooks(const CLSID& clsid);

}  // namespace Toveld
