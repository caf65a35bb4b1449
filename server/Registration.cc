#include "server/Registration.h"

#include "server/CommandLine.h"
#include "server/ServerIdentity.h"
#include "server/ServerRegistry.h"
#include "server/ServiceModule.h"

using namespace Toveld;

namespace Toveld {

int32_t RegisterServerFromCommandLine(const char* fromSwitch, bool registerTypeLibrary, bool service) {
  const AccountAndPassword credentials = ParseAccountAndPassword(fromSwitch);
  g_serviceModule.RegisterServer(registerTypeLibrary, service, credentials.account, credentials.password);
  return 0;
}

}  // namespace Toveld

// The type library, the service installation and the account (its logon
// right, or the local server's identity) are registered with the service
// manager and the COM classes; until they exist, only the registry's
// application keys are written.
int32_t CServiceModule::RegisterServer([[maybe_unused]] bool registerTypeLibrary, bool service,
                                       [[maybe_unused]] const std::optional<std::string>& account,
                                       [[maybe_unused]] const std::optional<std::string>& password) {
  const RegistryKey root = ClassesRoot();
  RegisterScript(root, ApplicationScript(), ModuleReplacements());

  RegistryKey appIds;
  if (const int32_t opened = appIds.Open(root, "AppID", kKeyWrite); opened != ERROR_SUCCESS) return opened;
  RegistryKey app;
  if (const int32_t opened = app.Open(appIds, kAppId, kKeyWrite); opened != ERROR_SUCCESS) return opened;
  app.DeleteValue("LocalService");
  if (service) {
    app.SetString("LocalService", serviceName_);
    app.SetString("ServiceParameters", "-Service");
  }

  HRESULT result = S_OK;
  for (ObjectMapEntry& entry : *objectMap_) {
    if (const HRESULT registered = entry.updateRegistry(true); FAILED(registered)) result = registered;
  }
  return result;
}

int32_t CServiceModule::UnregisterServer() {
  UnregisterScript(ClassesRoot(), ApplicationScript(), ModuleReplacements());
  for (ObjectMapEntry& entry : *objectMap_) entry.updateRegistry(false);
  return 0;
}
