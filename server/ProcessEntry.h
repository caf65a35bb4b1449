// ProcessEntry: what the server program does with its command line.
#pragma once

#include <string>

// The file at the top of the installed tree on which a running server holds
// an exclusive flock. It is made by the first start and stays; the lock goes
// with the process, however it ends.
inline constexpr char kTreeLockFile[] = "server.lock";

// Reads the argument line (the program path left out; see CommandLine.h)
// and registers, unregisters or runs the server. The switches take no lock:
// they write the registration, not the collections. Running first takes the
// lock on kTreeLockFile, without waiting, before anything of the tree is
// opened or written, and holds it until the run ends: when another process
// holds it (or the file cannot be opened) the result is
// kStartFailedExitCode, one line on standard error names the tree and the
// cause, and nothing of the tree is touched. Running then needs the AppID
// key of the server's registry: without it the result is the registry's
// error (2) and nothing starts; one line on standard error and in the
// general log says that the server is not registered and what to run
// ("<program> -RegServer"). A "LocalService" string value (any text, even
// empty) selects the service, anything else the local server. Returns the
// process's exit code.
int WinMain(const std::string& arguments);
