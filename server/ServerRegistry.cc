#include "server/ServerRegistry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"
#include "server/typelib/ServerIdentity.h"

namespace Toveld {

namespace {

std::string BaseFolder() { return NativePath(WString(ServerDirectories::Instance().GetBaseDir())); }

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return Format("uid %u", static_cast<unsigned>(uid));
}

}  // namespace

RegistryFile ServerRegistryFile() { return RegistryFile(BaseFolder() + "registry.dat"); }

RegistryKey ClassesRoot() { return RegistryKey::Root(ServerRegistryFile(), "HKEY_CLASSES_ROOT"); }

std::string DamagedRegistryLine() {
  return Format("The registry file %s is damaged: delete it and run \"%s -RegServer\" again", ServerRegistryFile().path(),
                CurrentProgramPath());
}

std::string ProcessUserName() { return UserName(::geteuid()); }

std::string UnreadableRegistryLine() {
  const RegistryFile file = ServerRegistryFile();
  std::string line = Format("The registry file %s cannot be read by the user %s", file.path(), ProcessUserName());
  const RegistryFile::ReadFailure failure = file.FindReadFailure();
  if (failure.path.empty()) return line;
  char buffer[256] = {};
  const char* reason = strerror_r(failure.error, buffer, sizeof buffer);
  line += failure.path == file.path() ? Format(" (%s", reason) : Format(" (its lock %s: %s", failure.path, reason);
  struct stat info {};
  if (::stat(failure.path.c_str(), &info) == 0) line += Format("; the file belongs to %s", UserName(info.st_uid));
  return line + ")";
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
