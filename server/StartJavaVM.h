// StartJavaVM: starts the Java virtual machine that server.xml's
// JavaInterfaces section describes, inside the server's own process.
//
// Runs once, on the start-up thread, before the server serves requests:
// loads libjvm (JvmLibrary.h), creates the VM with the options of
// JavaVMOptions.h (dumped to the general log when DumpJavaOptions is set)
// and sets g_javaVM; lets the Java side redirect its output streams; binds
// the natives of the server classes in their fixed order (later
// registrations read classes that earlier ones cached), logging a line
// after each; publishes the collection manager and the server over RMI
// (com.toveld.server.Startup.registerToRegistry); and, when applications
// are configured, starts the embedded web container and adds each (one
// that does not start is logged as "Failed to initialize Application %ls: "
// and what the container threw, and gives its port back).
//
// Never throws. Every failure is one line in the general log and ends the
// start of Java only: the server runs on without Java clients. A start-up
// class or method that is missing is logged and skipped, never called. A
// registration whose classes do not match the natives ends the process
// itself (JavaRegistration.h). The VM is never destroyed.
//
// One failure ends the start of the server: a publication over RMI that
// fails (a port in use). Java clients are the only way to reach the
// server, so it must not run on serving nobody: the result is then the
// line logged, "Can't publish the server over RMI (RMIRegistryPort=%d
// CodeBasePort=%d): " and the exception's class and message, and no web
// application is started. Otherwise the result is empty.
#pragma once

#include <optional>
#include <string>

#include "server/ServerConfig.h"

namespace Toveld {

std::optional<std::string> StartJavaVM(const ServerConfig& config);

}  // namespace Toveld
