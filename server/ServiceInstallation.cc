// The service installation of CServiceModule: Install and Uninstall.
#include "platform/system/AccountRights.h"
#include "platform/system/MessageBox.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "server/ServerRegistry.h"
#include "server/ServiceModule.h"

using namespace Toveld;

bool CServiceModule::Install(const std::optional<std::string>& account, const std::optional<std::string>&) {
  ServiceManager services = InstalledServices();
  ServiceConfig existing;
  if (services.Open() == ERROR_SUCCESS && services.Query(serviceName_, existing) == ERROR_SUCCESS) return true;
  if (const int32_t opened = services.Open(); opened != ERROR_SUCCESS) {
    ReportInstallFailure("Couldn't open service manager", opened);
    return false;
  }

  // The password is not needed to run a service as a user here, and is
  // kept nowhere.
  ServiceConfig config;
  config.name = serviceName_;
  config.displayName = serviceName_;
  config.type = SERVICE_WIN32_OWN_PROCESS;
  config.startType = SERVICE_AUTO_START;
  config.errorControl = SERVICE_ERROR_NORMAL;
  config.binaryPath = "\"" + CurrentProgramPath() + "\"";
  config.dependencies = {"RPCSS"};
  if (account) config.account = *account;

  if (const int32_t created = services.Create(config); created != ERROR_SUCCESS) {
    // An account that cannot run the service is a mistake of the person
    // installing it: never fall back to the most privileged account.
    if (created == ERROR_INVALID_SERVICE_ACCOUNT) {
      OutputToGeneralLog("Couldn't create service with supplied username password.  The account %s is not a user "
                         "of this machine",
                         config.account);
    }
    ReportInstallFailure("Couldn't create service", created);
    return false;
  }
  if (account) GrantLogonRight(*account, "SeServiceLogonRight");
  return true;
}

bool CServiceModule::Uninstall() {
  ServiceManager services = InstalledServices();
  ServiceConfig existing;
  if (services.Query(serviceName_, existing) != ERROR_SUCCESS) return true;
  if (const int32_t opened = services.Open(); opened != ERROR_SUCCESS) {
    ReportInstallFailure("Couldn't open service manager", opened);
    return false;
  }
  services.Stop(serviceName_);
  if (const int32_t deleted = services.Delete(serviceName_); deleted != ERROR_SUCCESS) {
    ReportInstallFailure("Service could not be deleted", deleted);
    return false;
  }
  return true;
}

void CServiceModule::ReportInstallFailure(const std::string& text, int32_t code) {
  OutputToGeneralLog("%s: error %d", text, code);
  MessageBox(serviceName_, text + ".  See Toveld.log for more details");
}
