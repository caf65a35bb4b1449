#include "server/ServerRegistry.h"

#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"
#include "server/typelib/ServerIdentity.h"

namespace Toveld {

namespace {

std::string BaseFolder() { return NativePath(WString(ServerDirectories::Instance().GetBaseDir())); }

}  // namespace

RegistryFile ServerRegistryFile() { return RegistryFile(BaseFolder() + "registry.dat"); }

RegistryKey ClassesRoot() { return RegistryKey::Root(ServerRegistryFile(), "HKEY_CLASSES_ROOT"); }

std::string DamagedRegistryLine() {
  return Format("The registry file %s is damaged: delete it and run \"%s -RegServer\" again", ServerRegistryFile().path(),
                CurrentProgramPath());
}

ServiceManager InstalledServices() { return ServiceManager(BaseFolder()); }

std::string PrivateDataFolder() { return BaseFolder(); }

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
