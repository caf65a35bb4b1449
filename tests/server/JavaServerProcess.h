// JavaServerProcess: the server program with its Java front, in a child
// process over a temporary installed tree.
//
// The tree holds what an installation holds: bin/toveld with its message
// catalogue, stop-word lists and policy.txt, conf/parsers.xml,
// lib/ToveldServer.jar and Tomcat/bin/bootstrap_toveld.jar, all taken from
// the build; the program is registered before the test writes its
// server.xml. The destructor kills a child that still runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace Toveld {

class JavaServerProcess {
 public:
  JavaServerProcess();
  ~JavaServerProcess();
  JavaServerProcess(const JavaServerProcess&) = delete;
  JavaServerProcess& operator=(const JavaServerProcess&) = delete;

  const TempFolder& root() const { return root_; }
  pid_t pid() const { return pid_; }

  void WriteServerXml(const std::string& text) const;
  // Places the build's parser plug-in with the filter libraries it loads
  // beside it (parsers/libFennick.so, libquery.so, filters/libkvfilter.so).
  void PlaceParsers() const;
  // Starts the server, its standard output in <root>/stdout and its
  // standard error in <root>/stdout.stderr.
  void Start();
  // Waits until the general log has a line that begins with `prefix`;
  // false when the server ends first or none comes within minutes.
  bool WaitForLogLine(const std::string& prefix) const;
  // The general log's lines without their time prefix.
  std::vector<std::string> LogLines() const;
  // SIGTERM, then the exit code; -1 when the server had to be killed or
  // ended by a signal.
  int Stop();
  // The exit code once the server ends by itself; -1 as for Stop.
  int WaitForExit();

 private:
  TempFolder root_;
  pid_t pid_ = -1;
};

// A TCP port on 127.0.0.1 that was free a moment ago, drawn at random below
// the system's range of ephemeral ports: a port the kernel handed out would
// soon be handed out again as the source port of some connection (the
// server's VM makes many), and the server could then not listen on it.
int FreeLoopbackPort();

// A socket listening on a port of 127.0.0.1 while it lives.
class TakenLoopbackPort {
 public:
  TakenLoopbackPort();
  ~TakenLoopbackPort();
  TakenLoopbackPort(const TakenLoopbackPort&) = delete;
  TakenLoopbackPort& operator=(const TakenLoopbackPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

// Runs `argv` to its end (killed after minutes) and gives its standard
// output, followed by its standard error when it fails; its exit code in
// `exitCode`.
std::string RunForOutput(const std::vector<std::string>& argv, int& exitCode);

// Runs the Java program `mainClass`, with the build's server jar and `jar`
// on its class path, for the server whose registry is 127.0.0.1:
// `registryPort`: its arguments are that host and port, then `arguments`.
// Its output as RunForOutput gives it; its exit code in `exitCode`.
std::string RunJavaClient(const std::string& jar, const std::string& mainClass, int registryPort,
                          const std::vector<std::string>& arguments, int& exitCode);

// The local addresses ("127.0.0.1:2001", "[::ffff:127.0.0.1]:2001") of the
// TCP sockets the process `pid` listens on.
std::vector<std::string> ListeningAddresses(pid_t pid);

}  // namespace Toveld
