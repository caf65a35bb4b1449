// ServerRegistry: the registry the server registers itself in, the file
// "registry.dat" in the base folder of the running program's layout, and
// the application's own registration script.
#pragma once

#include <vector>

#include "platform/Registrar.h"
#include "platform/RegistryKey.h"

namespace Toveld {

// HKEY_CLASSES_ROOT of the server's registry.
RegistryKey ClassesRoot();

// The application script: under HKEY_CLASSES_ROOT, "AppID" (never removed)
// holding the AppID key (default value "Toveld") and "Toveld.EXE" (value
// "AppID" = the AppID). The values the registration writes itself
// ("LocalService", "ServiceParameters") are not part of it.
const std::vector<RegistrarKey>& ApplicationScript();

// The registrar's replacements: "MODULE", the program's full path.
RegistrarReplacements ModuleReplacements();

}  // namespace Toveld
