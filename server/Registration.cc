/*
 * Registers and unregisters the server in its registry, together with its service, classes, type
 * library and account. RegisterServerFromCommandLine parses the credentials, collects any reason
 * to refuse, and only then lets CServiceModule::RegisterServer change something; an account given
 * without the service is stored afterwards by SetRunAs. UnregisterServer makes the same registry
 * check first, then carries on through its steps even when one of them fails. Nothing is rolled
 * back, so a failed registration can leave some of its entries behind.
 */
#include "server/Registration.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/com/ComApartment.h"
#include "platform/system/AccountRights.h"
#include "platform/system/MessageBox.h"
#include "runtime/Log.h"
#include "runtime/Utf8.h"
#include "server/CommandLine.h"
#include "server/RunAs.h"
#include "server/ServerRegistry.h"
#include "server/ServiceModule.h"
#include "server/typelib/ServerIdentity.h"
#include "server/typelib/ToveldLib.h"
#include "server/typelib/TypeLibraryRegistration.h"

using namespace Toveld;

namespace {

// Turns the terminal's echo off while a password is typed.
class EchoOff {
 public:
  EchoOff() {
    // When input comes from a pipe or a file there is no echo to turn off; active_ stays false and
    // no prompt is shown.
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH drops whatever was typed before the echo went off, so stray keys do not become
      // part of the password. The prompt follows only once the change has succeeded.
      active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
      if (active_) MessageBox(kServiceName, "Password");
    }
  }
  ~EchoOff() {
    // The flush also discards the unread rest of a line that was refused as too long, which would
    // otherwise go to the next reader of the terminal.
    if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

// One line of standard input without its line end, read unbuffered so that
// nothing past it is taken. False when it holds more than `limit` bytes.
bool ReadPasswordLine(std::string& password, size_t limit) {
  // Lives as long as the function, so the echo comes back on each way out, the early return
  // included.
  EchoOff echoOff;
  password.clear();
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    // A signal that interrupts the read is no end of input, so the same byte is asked for again.
    if (n < 0 && errno == EINTR) continue;
    // End of input or a read error ends the password as a newline does, and what was read so far
    // is kept.
    if (n <= 0 || c == '\n') break;
    // Tested before the byte is added: exactly `limit` bytes and then a newline pass, one byte
    // more is refused.
    if (password.size() == limit) return false;
    password += c;
  }
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

// The reason to refuse the credentials before anything changes; empty when
// they may be used. Reads a password given as "-".
std::string Refusal(AccountAndPassword& credentials, bool service) {
  if (!credentials.account) return {};
  if (credentials.account->size() > kMaxCredentialBytes) return "The account name is longer than 1023 bytes";
  // The typed password replaces the "-" in the caller's credentials, so later steps see only the
  // real one. Given this way, it does not appear among the program's arguments.
  if (credentials.password == "-") {
    if (!ReadPasswordLine(credentials.password, kMaxCredentialBytes)) return "The password is longer than 1023 bytes";
  } else if (credentials.password.size() > kMaxCredentialBytes) {
    return "The password is longer than 1023 bytes";
  }
  // This limit applies only to an account stored without the service, and it counts characters:
  // 200 two-byte letters are 400 bytes but count as 200.
  if (!service && UTF8ToWide(credentials.password).size() > kMaxRunAsPassword) {
    return "The password is longer than 255 characters";
  }
  uid_t sid = 0;
  // Only the success of the lookup matters here; the id itself is not used.
  if (GetAccountSid(*credentials.account, sid) != 0) {
    return "The account " + *credentials.account + " is not a user of this machine";
  }
  return {};
}

// Why the registry file cannot be changed by this process; empty when it
// can be read and written.
std::string RegistryRefusal() {
  const RegistryFile file = ServerRegistryFile();
  RegistryTree registry;
  switch (file.Read(registry)) {
    case ERROR_BADDB:
      // Nothing can be written over it; deleting it is the user's choice.
      return DamagedRegistryLine();
    case ERROR_ACCESS_DENIED:
      return UnreadableRegistryLine();
    // Other results, success among them, go on to the write test below.
    default:
      break;
  }
  return file.FindWriteFailure().path.empty() ? std::string() : UnwritableRegistryLine();
}

// Tells the person at the console, and the general log.
void Tell(const std::string& line) {
  OutputToGeneralLog("%s", line);
  MessageBox(kServiceName, line);
}

}  // namespace

namespace Toveld {

int32_t RegisterServerFromCommandLine(const char* fromSwitch, bool registerTypeLibrary, bool service) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return E_FAIL;
  AccountAndPassword credentials = ParseAccountAndPassword(fromSwitch);
  HRESULT result = S_OK;
  std::string refusal = RegistryRefusal();
  // Asked second, because it may prompt for a password; nobody should type one when the registry
  // could not be changed anyway.
  if (refusal.empty()) refusal = Refusal(credentials, service);
  if (!refusal.empty()) {
    Tell(refusal + ".  Nothing was registered");
    result = E_FAIL;
  } else if (FAILED(g_serviceModule.RegisterServer(registerTypeLibrary, service, credentials.account,
                                                   credentials.password))) {
    result = E_FAIL;
  } else if (credentials.account && !service) {
    // Runs after RegisterServer has succeeded. If it fails the call reports E_FAIL, but the
    // registration already written stays.
    if (const int32_t set = SetRunAs(kAppId, *credentials.account, credentials.password); set != 0) {
      OutputToGeneralLog("Error setting user permissions: error %d", set);
      result = E_FAIL;
    }
  }
  // Refusals and failures set `result` instead of returning, so that this call is reached and
  // balances CoInitializeEx.
  CoUninitialize();
  return result;
}

}  // namespace Toveld

int32_t CServiceModule::RegisterServer(bool registerTypeLibrary, bool service,
                                       const std::optional<std::string>& account,
                                       const std::optional<std::string>& password) {
  // Comes before any registry write, so a failure here leaves the registry entries as they were.
  if (!Uninstall()) return E_FAIL;
  const RegistryKey root = ClassesRoot();
  if (const int32_t written = RegisterScript(root, ApplicationScript(), ModuleReplacements());
      written != ERROR_SUCCESS) {
    return HResultFromWin32(written);
  }

  RegistryKey appIds;
  if (const int32_t opened = appIds.Open(root, "AppID", kKeyWrite); opened != ERROR_SUCCESS) {
    return HResultFromWin32(opened);
  }
  RegistryKey app;
  if (const int32_t opened = app.Open(appIds, kAppId, kKeyWrite); opened != ERROR_SUCCESS) {
    return HResultFromWin32(opened);
  }
  // A value left by an earlier service registration would make WinMain choose the service. Its
  // absence is no error, so the result is not looked at.
  app.DeleteValue("LocalService");
  HRESULT result = S_OK;
  if (service) {
    app.SetString("LocalService", serviceName_);
    app.SetString("ServiceParameters", "-Service");
    // A failed installation is noted, not returned, so the classes and the type library are still
    // registered.
    if (!Install(account, password)) result = E_FAIL;
  }

  for (const ObjectMapEntry& entry : *objectMap_) {
    const HRESULT registered = UpdateClassRegistry(*entry.registration, true);
    // The first failure is kept: if the service and then a class fail, the caller gets E_FAIL from
    // the service, not the class's code.
    if (FAILED(registered) && SUCCEEDED(result)) result = registered;
  }
  if (registerTypeLibrary) {
    const HRESULT registered = RegisterTypeLib(ToveldLibrary(), root, ModuleReplacements());
    if (FAILED(registered) && SUCCEEDED(result)) result = registered;
  }
  if (FAILED(result)) OutputToGeneralLog("The registration failed: error 0x%08X", static_cast<uint32_t>(result));
  return result;
}

int32_t CServiceModule::UnregisterServer() {
  // Checked before the service is touched, so that it is not removed while its registry entries
  // have to stay.
  if (const std::string refusal = RegistryRefusal(); !refusal.empty()) {
    Tell(refusal + ".  Nothing was unregistered");
    return E_FAIL;
  }
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const RegistryKey root = ClassesRoot();
  UnregisterScript(root, ApplicationScript(), ModuleReplacements());
  const bool uninstalled = Uninstall();
  // The results of the scripts are not looked at, so one class that cannot be removed does not
  // keep the others registered.
  for (const ObjectMapEntry& entry : *objectMap_) UpdateClassRegistry(*entry.registration, false);
  UnRegisterTypeLib(ToveldLibrary(), root, ModuleReplacements());
  // The account's password was kept for this registration only.
  const bool secretDeleted = DeleteRunAsPassword(kAppId) == 0;
  if (!secretDeleted) {
    Tell("The stored password of the server's account, " + PrivateDataFolder() + RunAsPasswordKey(kAppId) +
         ", could not be deleted");
  }
  CoUninitialize();
  // Success depends on the service and the stored password alone, not on the registry scripts or
  // the type library.
  return uninstalled && secretDeleted ? 0 : E_FAIL;
}
