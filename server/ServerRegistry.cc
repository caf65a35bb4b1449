#include "server/ServerRegistry.h"

#include "runtime/FileSystem.h"
#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"
#include "server/ServerIdentity.h"

namespace Toveld {

RegistryKey ClassesRoot() {
  const WString file = WString(ServerDirectories::Instance().GetBaseDir()) + u"registry.dat";
  return RegistryKey::Root(RegistryFile(NativePath(file)), "HKEY_CLASSES_ROOT");
}

const std::vector<RegistrarKey>& ApplicationScript() {
  static const std::vector<RegistrarKey> script = {
      {"AppID",
       RegistrarKeyKind::kNoRemove,
       {},
       {{kAppId, RegistrarKeyKind::kNormal, {{"", "Toveld"}}, {}},
        {"Toveld.EXE", RegistrarKeyKind::kNormal, {{"AppID", kAppId}}, {}}}},
  };
  return script;
}

RegistrarReplacements ModuleReplacements() { return {{"MODULE", CurrentProgramPath()}}; }

}  // namespace Toveld
