// ServerConfig: server.xml, the server's own settings, read once at start.
//
// The constructor sets the defaults and reads "server.xml" from the
// configuration folder. Root element "ToveldServer" (only the first one
// found anywhere in the document is read), with the sections:
//   ComInterfaces   IdleTimeout (milliseconds; -1, the default, never)
//   DotNet          VersionString, BuildFlavor, Flags
//   JavaInterfaces  attributes Debug, JNIValidate, RMILog, DumpJavaOptions
//                   (true when the value starts with 'Y' or 'y') and
//                   LogLevel; children RMIMachineName, RMIRegistryPort,
//                   CodeBasePort, DebugPort*, JREHome*, Authentication,
//                   JvmOptions* (Option children), Application* (attributes
//                   Port and Secure, children Name and Root)
// Names are compared case-sensitively except those marked *. Only element
// children are looked at; unknown elements are skipped with their subtree.
// A text is the element's first text child taken whole (not trimmed; a
// comment inside cuts it); numbers read as wcstol does (leading blanks, a
// sign, digits; none gives 0), saturating at the 32-bit range. A section
// or element given twice is read twice: later values replace earlier ones,
// list entries append.
//
// Reading fails nothing: a missing file logs "Can't find <path>.  Java
// interfaces are not available" and keeps the defaults; parse errors and
// exceptions are logged to the general log, kept for the console
// (GetReadErrors) and what was read before them stays. Whether the values
// read can serve is the start's to decide (FindBadJavaPort). Read by one
// thread; the object is then only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>

#include "runtime/Text.h"

namespace Toveld {

class ServerConfig {
 public:
  // One web application of the embedded web container.
  struct Application {
    WString name;
    WString root;
    int32_t port = 0;
    bool secure = false;
  };

  ServerConfig();
  virtual ~ServerConfig() = default;

  bool UseJavaInterfaces() const { return useJavaInterfaces; }
  bool DumpJavaOptions() const { return dumpJavaOptions; }
  bool UseDebug() const { return debug; }
  bool UseJNIValidate() const { return jniValidate; }
  bool UseRMILog() const { return rmiLog; }
  // UTF-8, each 16-bit unit encoded on its own.
  const std::vector<std::string>& GetJvmOptions() const { return jvmOptions; }
  int32_t GetIdleTimeout() const { return idleTimeout; }
  WString GetRMIMachineName() const { return rmiMachineName; }
  int32_t GetRMIRegistryPort() const { return rmiRegistryPort; }
  int32_t GetCodeBasePort() const { return codeBasePort; }
  int32_t GetDebugPort() const { return debugPort; }
  int32_t GetLogLevel() const { return logLevel; }
  WString GetJREHome() const { return jreHome; }
  WString GetAuthentication() const { return authentication; }
  const std::vector<Application>& GetApplications() const { return applications; }
  bool UseDotNet() const { return useDotNet; }
  // None when server.xml gives no version (the runtime's default then).
  std::optional<WString> GetCLRVersion() const;
  // "wks" when server.xml gives none.
  WString GetCLRBuildFlavor() const;
  int32_t GetCLRFlags() const { return clrFlags; }

  // What went wrong reading the file, one line each, for the person at the
  // console: "Error parsing <path>: <message> (line L, column C)" for each
  // error of a file that is not well formed, and the exceptions' lines.
  // Each is in the general log too. Empty when the file read cleanly (or
  // is missing).
  const std::vector<std::string>& GetReadErrors() const { return readErrors; }

  // The first port the Java front would listen on that is no port (a
  // number from 1 to 65535): RMIRegistryPort, CodeBasePort and, with
  // Debug on, DebugPort, as `RMIRegistryPort "abc"` with the element's
  // text as written. None when every one is a port (or JavaInterfaces is
  // absent).
  std::optional<std::string> FindBadJavaPort() const;

 private:
  void Read(const WString& path);
  void ReadRoot(const xercesc::DOMElement& root);
  void ReadJavaInterfaces(const xercesc::DOMElement& section);
  void ReadDotNet(const xercesc::DOMElement& section);
  // Logs `line` and keeps it among the read errors.
  void KeepReadError(const std::string& line);

  bool dumpJavaOptions = false;
  bool useJavaInterfaces = false;
  int32_t rmiRegistryPort = 2001;
  int32_t codeBasePort = 2000;
  int32_t debugPort = 9000;
  // The ports' texts as written, for the message about a bad one.
  WString rmiRegistryPortText;
  WString codeBasePortText;
  WString debugPortText;
  bool debug = false;
  WString jreHome;
  WString authentication;
  int32_t logLevel = 0;
  bool jniValidate = false;
  bool rmiLog = false;
  int32_t idleTimeout = -1;
  std::vector<std::string> jvmOptions;
  std::vector<Application> applications;
  WString rmiMachineName;
  bool useDotNet = false;
  WString clrVersion;
  WString clrBuildFlavor;
  int32_t clrFlags = 0;
  std::vector<std::string> readErrors;
};

}  // namespace Toveld
