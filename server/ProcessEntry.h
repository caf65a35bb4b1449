// ProcessEntry: what the server program does with its command line.
#pragma once

#include <string>

// Reads the argument line (the program path left out; see CommandLine.h)
// and registers, unregisters or runs the server. Running needs the AppID key
// of the server's registry: without it the result is the registry's error
// (2) and nothing starts; one line on standard error and in the general log
// says that the server is not registered and what to run ("<program>
// -RegServer"). A "LocalService" string value (any
// text, even empty) selects the service, anything else the local server.
// Returns the process's exit code.
int WinMain(const std::string& arguments);
