/*
 * Derives the places of the server's registration from the base folder, and words the messages for
 * a registry file that is damaged or out of reach. The functions for the registry file, the
 * services and the private data start from BaseFolder, so the three stay side by side. The access
 * messages share RegistryAccessLine, which turns the failure found by RegistryFile into a
 * sentence.
 */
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
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. The
  // name lies in the local buffer and is copied into the returned string.
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return Format("uid %u", static_cast<unsigned>(uid));
}

}  // namespace

// The name is appended directly, so the base folder must end with its separator.
RegistryFile ServerRegistryFile() { return RegistryFile(BaseFolder() + "registry.dat"); }

RegistryKey ClassesRoot() { return RegistryKey::Root(ServerRegistryFile(), "HKEY_CLASSES_ROOT"); }

std::string DamagedRegistryLine() {
  return Format("The registry file %s is damaged: delete it and run \"%s -RegServer\" again", ServerRegistryFile().path(),
                CurrentProgramPath());
}

// The effective user is named because file permissions are checked against it.
std::string ProcessUserName() { return UserName(::geteuid()); }

namespace {

// "The registry file F cannot be <done> by the user U (<what>: <reason>;
// the <file or folder> belongs to O)".
std::string RegistryAccessLine(const RegistryFile& file, const char* done,
                               const RegistryFile::AccessFailure& failure) {
  using Part = RegistryFile::AccessFailure::Part;
  std::string line = Format("The registry file %s cannot be %s by the user %s", file.path(), done, ProcessUserName());
  // Without a path there is no cause to explain, so the sentence ends before the parenthesis that
  // the cases below open.
  if (failure.path.empty()) return line;
  char buffer[256] = {};
  const char* reason = strerror_r(failure.error, buffer, sizeof buffer);
  switch (failure.part) {
    case Part::kFile:
      line += Format(" (%s", reason);
      break;
    case Part::kLock:
      line += Format(" (its lock %s: %s", failure.path, reason);
      break;
    case Part::kFolder:
      line += Format(" (its folder %s: %s", failure.path, reason);
      break;
  }
  struct stat info {};
  // stat needs no read permission on the file itself, so the owner can often be named even when
  // opening fails; otherwise that part is left out.
  if (::stat(failure.path.c_str(), &info) == 0) {
    line += Format("; the %s belongs to %s", failure.part == Part::kFolder ? "folder" : "file", UserName(info.st_uid));
  }
  return line + ")";
}

}  // namespace

std::string UnreadableRegistryLine() {
  const RegistryFile file = ServerRegistryFile();
  // The cause is looked up now, not taken from the access that failed earlier.
  return RegistryAccessLine(file, "read", file.FindReadFailure());
}

std::string UnwritableRegistryLine() {
  const RegistryFile file = ServerRegistryFile();
  return RegistryAccessLine(file, "written", file.FindWriteFailure());
}

ServiceManager InstalledServices() { return ServiceManager(BaseFolder()); }

std::string PrivateDataFolder() { return BaseFolder(); }

const std::vector<RegistrarKey>& ApplicationScript() {
  // Built on the first call and kept, so the returned reference stays valid for callers.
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
