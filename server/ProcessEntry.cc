#include "server/ProcessEntry.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/FileLock.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "server/CommandLine.h"
#include "server/Registration.h"
#include "server/ServerRegistry.h"
#include "server/ServiceModule.h"
#include "server/typelib/ServerIdentity.h"

using namespace Toveld;

namespace {

// True when the key holds "LocalService" as a terminated string value that
// fits 260 bytes.
bool HasLocalService(const RegistryKey& app) {
  char value[260];
  uint32_t size = sizeof value;
  uint32_t type = 0;
  if (app.QueryValue("LocalService", &type, value, &size) != ERROR_SUCCESS) return false;
  const bool isString = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
  return isString && size > 0 && value[size - 1] == '\0';
}

// The server was never registered, its registry file is damaged (`error`
// ERROR_BADDB) or this user cannot read it (ERROR_ACCESS_DENIED): nothing
// starts, and the user is told why and what to do, on standard error and
// in the general log. Returns `error`.
int ReportUnregistered(int32_t error) {
  std::string line;
  if (error == ERROR_BADDB) {
    line = DamagedRegistryLine();
  } else if (error == ERROR_ACCESS_DENIED) {
    line = UnreadableRegistryLine() + ", so the server does not start";
  } else {
    line = Format("The server is not registered, so it does not start: run \"%s -RegServer\" once, then start it "
                  "again",
                  CurrentProgramPath());
  }
  // The logs folder is made by a start; this one ends before it.
  ::mkdir(NativePath(ServerDirectories::Instance().GetLogsDir()).c_str(), 0777);
  OutputToGeneralLog("%s", line);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return error;
}

// The lock on the tree could not be taken: the server touches nothing of
// the tree, not even the general log, and says why on standard error.
int ReportTreeNotLocked(const std::string& lockFile, int error) {
  std::string tree = NativePath(ServerDirectories::Instance().GetBaseDir());
  if (tree.size() > 1 && tree.back() == '/') tree.pop_back();
  char buffer[256] = {};
  const std::string line =
      error == EWOULDBLOCK
          ? Format("Another server runs on the tree %s (it holds %s), so this one does not start", tree, lockFile)
          : Format("Can't lock the tree %s (%s: %s), so the server does not start", tree, lockFile,
                   strerror_r(error, buffer, sizeof buffer));
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return static_cast<int>(kStartFailedExitCode);
}

}  // namespace

int WinMain(const std::string& arguments) {
  g_serviceModule.Init(&g_objectMap);

  const CommandLineScan scan = ScanCommandLine(arguments.c_str());
  switch (scan.found) {
    case CommandLineSwitch::kUnregServer:
      return g_serviceModule.UnregisterServer();
    case CommandLineSwitch::kRegServer:
      return RegisterServerFromCommandLine(scan.at, true, false);
    case CommandLineSwitch::kService:
      return RegisterServerFromCommandLine(scan.at, true, true);
    case CommandLineSwitch::kHelp: {
      const std::string usage = CommandLineUsage();
      std::fwrite(usage.data(), 1, usage.size(), stdout);
      std::fflush(stdout);
      return 0;
    }
    case CommandLineSwitch::kNone:
      break;
  }

  // Held to the end of the run, and taken before anything of the tree is
  // opened or written: two servers writing one collection would corrupt it.
  const std::string lockFile = NativePath(ServerDirectories::Instance().GetBaseDir()) + kTreeLockFile;
  const FileLock treeLock(lockFile, LOCK_EX | LOCK_NB, 0644);
  if (!treeLock.held()) return ReportTreeNotLocked(lockFile, treeLock.error());
  RegistryKey appIds;
  if (const int32_t opened = appIds.Open(ClassesRoot(), "AppID", kKeyRead); opened != ERROR_SUCCESS) {
    return ReportUnregistered(opened);
  }
  RegistryKey app;
  if (const int32_t opened = app.Open(appIds, kAppId, kKeyRead); opened != ERROR_SUCCESS) {
    return ReportUnregistered(opened);
  }
  g_serviceModule.SetServiceFlag(HasLocalService(app));
  g_serviceModule.Start();
  return static_cast<int>(g_serviceModule.GetWin32ExitCode());
}
