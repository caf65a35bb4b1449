// StartJavaVM: starts the Java virtual machine that server.xml's
// JavaInterfaces section describes, inside the server's own process, and
// publishes the server to Java clients once what they reach is ready.
//
// Both run once, on the start-up thread, before the server serves requests,
// with the server's process-wide objects made between them (ServiceModule):
// nothing a client can reach is published before what it reaches exists.
//
// StartJavaVM checks the ports the Java front will listen on, loads libjvm
// (JvmLibrary.h), creates the VM with the options of JavaVMOptions.h
// (dumped to the general log when DumpJavaOptions is set) and sets
// g_javaVM; lets the Java side redirect its output streams to
// logs/Java.log and set how much they take (server.xml's LogLevel,
// Bootstrap.setLogLevel); and binds the
// natives of the server classes in their fixed order (later registrations
// read classes that earlier ones cached), logging a line after each.
// Java clients are the only way to reach the server, so a Java VM that
// server.xml asks for and that cannot be started ends the start of the
// server: a port that is no port (ServerConfig::FindBadJavaPort), no
// libjvm.so where it was looked for (the line names the file, every path
// tried and why a file there did not load), no JNI_CreateJavaVM in it, or
// a VM that refuses to be created; the result then holds the line to show
// and log. Without JavaInterfaces nothing starts, which is no failure. A
// VM that runs without the server classes (no Bootstrap class in the
// server jar) is logged and the server runs on without Java clients. A
// start-up class or method that is missing is logged and skipped, never
// called. A registration whose classes do not match the natives ends the
// process itself (JavaRegistration.h). The VM is never destroyed.
//
// PublishJavaInterfaces publishes the collection manager and the server
// over RMI (com.toveld.server.Startup.registerToRegistry) and, when
// applications are configured, starts the embedded web container and adds
// each (one that does not start is logged as "Failed to initialize
// Application %ls: " and what the container threw, and gives its port
// back). REQUIRES: StartJavaVM returned true, on this thread.
//
// A publication over RMI that fails (a port in use) ends the start of the
// server too: PublishJavaInterfaces then gives the line to show and log,
// "Can't publish the server over RMI (RMIRegistryPort=%d CodeBasePort=%d): "
// and the exception's class and message, and no web application is
// started. Otherwise the result is empty. Neither throws, and neither
// writes its failure itself: the start reports it (ServiceModule.h).
#pragma once

#include <optional>
#include <string>

#include "server/ServerConfig.h"

namespace Toveld {

struct JavaVMStart {
  // The VM runs with the server classes' natives bound: the server can be
  // published.
  bool serverClassesBound = false;
  // Why the Java VM that server.xml asks for cannot be started.
  std::optional<std::string> failure;
};

JavaVMStart StartJavaVM(const ServerConfig& config);
std::optional<std::string> PublishJavaInterfaces(const ServerConfig& config);

}  // namespace Toveld
