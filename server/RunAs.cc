/*
 * Records the account COM starts the local server under: SetRunAs writes the registry value and
 * hands over to SetRunAsPassword, and storing and deleting the password share the key name that
 * RunAsPasswordKey builds.
 */
#include "server/RunAs.h"

#include "platform/system/AccountRights.h"
#include "crawlers/base/StoredSecret.h"
#include "platform/system/LsaPrivateData.h"
#include "runtime/Utf8.h"
#include "server/ServerRegistry.h"

namespace Toveld {

namespace {

// Looks at the first character alone: "12AB" becomes "{12AB}", "{12AB}" stays as it is, and an
// empty id gives "{}".
std::string Braced(const std::string& appId) { return !appId.empty() && appId[0] == '{' ? appId : "{" + appId + "}"; }

}  // namespace

int32_t SetRunAs(const std::string& appId, const std::string& account, const std::string& password) {
  const std::string braced = Braced(appId);
  RegistryKey key;
  if (const int32_t opened = key.Open(ClassesRoot(), "AppID\\" + braced, kKeyAllAccess); opened != ERROR_SUCCESS) {
    return opened;
  }
  if (const int32_t written = key.SetString("RunAs", account); written != ERROR_SUCCESS) return written;
  key.Close();
  return SetRunAsPassword(braced, account, password);
}

int32_t SetRunAsPassword(const std::string& appId, const std::string& account, const std::string& password) {
  const WString wide = UTF8ToWide(password);
  // The limit counts UTF-16 units, so it can be checked only after the conversion; 255 units pass,
  // 256 are refused before anything is stored.
  if (wide.size() > kMaxRunAsPassword) return ERROR_INVALID_PARAMETER;
  if (const int32_t stored = StorePrivateData(PrivateDataFolder(), RunAsPasswordKey(appId), wide,
                                                DataProtection(DataProtectionKeyPath())); stored != 0) return stored;
  return GrantLogonRight(account, "SeServiceLogonRight");
}

std::string RunAsPasswordKey(const std::string& appId) { return "SCM:" + Braced(appId); }

int32_t DeleteRunAsPassword(const std::string& appId) {
  return DeletePrivateData(PrivateDataFolder(), RunAsPasswordKey(appId));
}

}  // namespace Toveld
