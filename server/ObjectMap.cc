#include "server/ObjectMap.h"

#include "server/ServerRegistry.h"

namespace Toveld {

std::vector<ObjectMapEntry> g_objectMap = [] {
  std::vector<ObjectMapEntry> entries;
  for (const RegisteredClass& registration : RegisteredClasses()) entries.push_back({&registration});
  return entries;
}();

HRESULT UpdateClassRegistry(const RegisteredClass& registration, bool registering) {
  const auto update = registering ? RegisterScript : UnregisterScript;
  return HResultFromWin32(update(ClassesRoot(), ClassScript(registration), ModuleReplacements()));
}

}  // namespace Toveld
