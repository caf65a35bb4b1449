// Registration: the registration switches of the command line.
#pragma once

#include <cstdint>

namespace Toveld {

// Registers the server from the command line starting at the switch word:
// reads the account and password that may follow it and registers (as a
// service when `service`). Always 0: a failed registration is logged, not
// reported through the exit code.
int32_t RegisterServerFromCommandLine(const char* fromSwitch, bool registerTypeLibrary, bool service);

}  // namespace Toveld
