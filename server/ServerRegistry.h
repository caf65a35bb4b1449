// ServerRegistry: where the server registers itself on the machine, all in
// the base folder of the running program's layout: the registry (the file
// "registry.dat"), the service manager's database and units, and the
// security authority's private data; and the application's own
// registration script.
#pragma once

#include <string>
#include <vector>

#include "platform/system/Registrar.h"
#include "platform/system/RegistryKey.h"
#include "platform/system/ServiceManager.h"

namespace Toveld {

// The file of the server's registry, and its HKEY_CLASSES_ROOT.
RegistryFile ServerRegistryFile();
RegistryKey ClassesRoot();

// What to tell the user when the registry file is damaged (not one the
// registry wrote): which file, and what to do.
std::string DamagedRegistryLine();

// What to tell the user when this process cannot read the registry file
// (ERROR_ACCESS_DENIED): which file, by whom (the user the process runs
// as), why (the file that cannot be opened, the registry or its lock, and
// the system's reason) and whose the file is.
std::string UnreadableRegistryLine();

// The same when this process cannot replace the registry file
// (ERROR_ACCESS_DENIED of a write): the lock or the folder it is written
// in.
std::string UnwritableRegistryLine();

// The name of the user the process runs as ("uid N" without one).
std::string ProcessUserName();

// The service manager of the server's services.
ServiceManager InstalledServices();

// The folder of the security authority's private data.
std::string PrivateDataFolder();

// The application script: under HKEY_CLASSES_ROOT, "AppID" (never removed)
// holding the AppID key (default value "Toveld") and "Toveld.EXE" (value
// "AppID" = the AppID). The values the registration writes itself
// ("LocalService", "ServiceParameters") are not part of it.
const std::vector<RegistrarKey>& ApplicationScript();

// The registrar's replacements: "MODULE", the program's full path.
RegistrarReplacements ModuleReplacements();

}  // namespace Toveld
