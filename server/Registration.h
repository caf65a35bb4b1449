// Registration: the registration switches of the command line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Toveld {

// The longest account name or password the command line takes, in bytes.
inline constexpr size_t kMaxCredentialBytes = 1023;

// Registers the server from the command line starting at the switch word:
// reads the account and password that may follow it and registers (as a
// service when `service`; otherwise an account becomes the local server's
// identity). A password given as "-" is read from standard input (one line,
// without echo on a terminal), so that it shows in no process list or shell
// history. Before anything changes, a registry file that is damaged or
// that this user cannot read, an account name or password that is too
// long, or an account that is not a user of this machine, is refused with
// a message on standard error and in the general log.
// 0, or E_FAIL when anything was refused or failed (logged).
int32_t RegisterServerFromCommandLine(const char* fromSwitch, bool registerTypeLibrary, bool service);

}  // namespace Toveld
