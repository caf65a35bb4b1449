// The server program with its Java front, in a child process over an
// installed tree: Java clients over RMI, the listeners it opens, the web
// container's applications, its stop, and the start-up failures it
// survives.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/Format.h"
#include "tests/server/JavaServerProcess.h"
#include "tests/support/ServerTree.h"

namespace Toveld {
namespace {

const std::string kBuild = std::filesystem::path(TOVELD_PROGRAM).parent_path().parent_path().string();
const std::string kServerJar = kBuild + "/lib/ToveldServer.jar";

// The default server.xml of the build with the ports replaced, and
// `extra` inside its JavaInterfaces section.
std::string DefaultServerXml(int registryPort, int codeBasePort, const std::string& attributes,
                             const std::string& extra) {
  std::string xml = ReadWholeFile(kBuild + "/conf/server.xml");
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) xml.replace(at, from.size(), to);
  };
  replace("<RMIRegistryPort>2001</RMIRegistryPort>", Format("<RMIRegistryPort>%d</RMIRegistryPort>", registryPort));
  replace("<CodeBasePort>2000</CodeBasePort>", Format("<CodeBasePort>%d</CodeBasePort>", codeBasePort));
  replace("<JavaInterfaces>", "<JavaInterfaces" + attributes + ">");
  replace("</JavaInterfaces>", extra + "</JavaInterfaces>");
  return xml;
}

std::string Application(const std::string& name, int port, bool secure, const std::string& root) {
  return Format("<Application Port=\"%d\" Secure=\"%s\"><Name>%s</Name><Root>%s</Root></Application>", port,
                secure ? "Yes" : "No", name, root);
}

// The lines of the log that begin with one of `prefixes`, in log order.
std::vector<std::string> LinesBeginningWith(const std::vector<std::string>& lines,
                                            const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    for (const std::string& prefix : prefixes) {
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
  }
  return found;
}

// What 127.0.0.1:`port` answers to `request`, headers included; empty when
// nothing answers.
std::string HttpExchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  return answer;
}

// The body of GET `path` from 127.0.0.1:`port`, headers included; empty
// when nothing answers.
std::string HttpGet(int port, const std::string& path) {
  return HttpExchange(port, "GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n");
}

// The records of Java.log (java.util.logging's two-line form: the time and
// source, then "LEVEL: message") of `level` whose source begins with
// `source`.
size_t JavaLogRecords(const std::string& javaLog, const std::string& level, const std::string& source) {
  size_t count = 0;
  std::istringstream lines(javaLog);
  std::string previous;
  for (std::string line; std::getline(lines, line); previous = line) {
    // "Dec 25, 2026 1:52:52 PM org.apache.catalina.core.StandardService startInternal"
    if (line.rfind(level + ": ", 0) == 0 && previous.find(" " + source) != std::string::npos) ++count;
  }
  return count;
}

bool IsLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address.rfind("[::ffff:127.", 0) == 0 || address.rfind("[::1]:", 0) == 0;
}

// One server start for every check of a running Java front: the
// registrations, the web applications, the debugger, clients over RMI, the
// listeners, and the stop by SIGTERM.
TEST(JavaFrontTest, JavaClientsReachARunningServerOverRmiOnLoopbackOnly) {
  JavaServerProcess server;
  const int registryPort = FreeLoopbackPort();
  const int codeBasePort = FreeLoopbackPort();
  const int debugPort = FreeLoopbackPort();
  const int applicationPort = FreeLoopbackPort();
  const int refusedPort = FreeLoopbackPort();
  const std::string site = server.root().Child("site");
  std::filesystem::create_directories(site);
  WriteWholeFile(site + "/index.html", "<html>served by the embedded container</html>");
  server.WriteServerXml(DefaultServerXml(
      registryPort, codeBasePort, " Debug=\"Y\" LogLevel=\"2\"",
      Format("<DebugPort>%d</DebugPort>", debugPort) + Application("Vault", refusedPort, true, site) +
          Application("Site", applicationPort, false, site)));
  server.Start();
  ASSERT_TRUE(server.WaitForLogLine("Started Java VM")) << ReadWholeFile(server.root().Child("logs/Toveld.log"));

  const std::vector<std::string> expected = {
      "JVM started",
      "Collection Manager setup.",
      "Collections setup.",
      "Directory Crawler setup.",
      "Server setup.",
      "Failed to initialize Application Vault: java.lang.IllegalArgumentException: The secure application Vault needs "
      "a key store, which server.xml does not configure",
      Format("Site setup port=%d secure=false", applicationPort),
      Format("Started Java VM RMIRegistryPort=%d CodeBasePort=%d", registryPort, codeBasePort),
      Format("Java Debugger started on port %d", debugPort),
  };
  EXPECT_EQ(LinesBeginningWith(server.LogLines(), {"JVM started", "Collection", "Directory Crawler", "Server setup",
                                                   "Failed", "Site", "Vault", "Started Java VM", "Java Debugger"}),
            expected);
  int exitCode = -1;
  EXPECT_NE(HttpGet(applicationPort, "/index.html").find("served by the embedded container"), std::string::npos);
  EXPECT_EQ(HttpGet(refusedPort, "/index.html"), "");
  // Error pages say what went wrong and nothing of the container: neither
  // its version nor a stack trace.
  const std::string badRequest = HttpExchange(applicationPort, "G{T /index.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
  const std::string missing = HttpGet(applicationPort, "/missing.html");
  EXPECT_EQ(badRequest.rfind("HTTP/1.1 400", 0), 0u) << badRequest;
  EXPECT_EQ(missing.rfind("HTTP/1.1 404", 0), 0u) << missing;
  for (const std::string& page : {badRequest, missing}) {
    for (const char* shown : {"Tomcat", "Exception", "java.", "org.apache", "G{T"}) {
      EXPECT_EQ(page.find(shown), std::string::npos) << shown << " in " << page;
    }
  }

  // The registry serves lookups only: no client takes over its names.
  const std::string registry = RunForOutput({TOVELD_JAVA, "-cp", kServerJar + ":" + kBuild + "/java/TestClients.jar",
                                             "com.toveld.test.RegistryProbe", "127.0.0.1", std::to_string(registryPort)},
                                            exitCode);
  EXPECT_EQ(exitCode, 0);
  const std::string refused = " refused java.rmi.AccessException: The server's registry serves lookups only: ";
  EXPECT_EQ(registry, "unbind" + refused + "unbind of \"ToveldCollectionManager\" is refused\n"
                      "rebind" + refused + "rebind of \"ToveldCollectionManager\" is refused\n"
                      "bind" + refused + "bind of \"Intruder\" is refused\n"
                      "names ToveldCollectionManager ToveldServer\n"
                      "manager answers 0 collections\n");

  const std::string client =
      RunForOutput({TOVELD_JAVA, "-cp", kServerJar + ":" + kBuild + "/examples/ToveldExamples.jar",
                    "com.toveld.examples.ClientExample", "127.0.0.1", std::to_string(registryPort), "FromJava"},
                   exitCode);
  EXPECT_EQ(exitCode, 0);
  // The status list's line of the new collection, whatever its state.
  const size_t status = client.find("collection FromJava status ");
  ASSERT_NE(status, std::string::npos) << client;
  EXPECT_EQ(client.substr(0, status) + client.substr(client.find('\n', status) + 1),
            "created FromJava\n"
            "description made by the client example\n"
            "search no documents\n"
            "released FromJava\n"
            "deleted FromJava\n");

  // The same call with a Date goes through; with a JDK subclass of Date
  // that the call filter does not admit, it is refused before it is made.
  const std::string probe =
      RunForOutput({TOVELD_JAVA, "-cp", kServerJar + ":" + kBuild + "/java/TestClients.jar",
                    "com.toveld.test.RmiFilterProbe", "127.0.0.1", std::to_string(registryPort), "Probe",
                    server.root().Child("logs")},
                   exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(probe.find("date refused"), std::string::npos) << probe;
  EXPECT_NE(probe.find("date "), std::string::npos) << probe;
  EXPECT_NE(probe.find("timestamp refused java.io.InvalidClassException: filter status: REJECTED"), std::string::npos)
      << probe;
  // The longest array a call may hold reaches the collection (which keeps
  // its first partition); one element more is refused as soon as its length
  // is read, and never reaches it. The client then hears of the refusal, or,
  // when the server drops the connection while the client still writes the
  // rest of the array, of the broken connection.
  EXPECT_NE(probe.find("\nids refused com.toveld.server.ServerException: Partition 0 "), std::string::npos) << probe;
  const size_t more = probe.find("more ids refused ");
  ASSERT_NE(more, std::string::npos) << probe;
  const std::string refusal = probe.substr(more, probe.find('\n', more) - more);
  EXPECT_TRUE(refusal.ends_with("java.io.InvalidClassException: filter status: REJECTED") ||
              refusal.find("java.net.SocketException") != std::string::npos)
      << refusal;

  const std::vector<std::string> listening = ListeningAddresses(server.pid());
  for (int port : {registryPort, codeBasePort, debugPort, applicationPort}) {
    EXPECT_TRUE(std::any_of(listening.begin(), listening.end(), [&](const std::string& address) {
      return address.size() > std::to_string(port).size() && address.ends_with(":" + std::to_string(port));
    })) << port;
  }
  for (const std::string& address : listening) EXPECT_TRUE(IsLoopback(address)) << address;

  // The stop signal reaches the server's own stop sequence, not the VM's.
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_NE(ReadWholeFile(server.root().Child("stdout")).find("Service started\n"), std::string::npos);

  // At log level 2 the details of the web container and of the VM's own
  // loggers (RMI's connections) reach Java.log; level 1 keeps them out
  // (WebApplicationsGetTheRegistryPortOrFailWithTheirCause).
  const std::string javaLog = ReadWholeFile(server.root().Child("logs/Java.log"));
  EXPECT_GT(JavaLogRecords(javaLog, "FINE", "org.apache."), 0u) << javaLog.substr(0, 4000);
  EXPECT_GT(JavaLogRecords(javaLog, "FINE", "sun.rmi."), 0u) << javaLog.substr(0, 4000);
}

// A Java client makes a directory crawler over RMI and crawls a folder;
// what it indexed is found again after the server was stopped and started.
TEST(JavaFrontTest, ClientCrawlsAFolderAndItsDocumentsSurviveARestart) {
  JavaServerProcess server;
  std::filesystem::create_directories(server.root().Child("parsers"));
  std::filesystem::create_symlink(FENNICK_PATH, server.root().Child("parsers/libFennick.so"));
  const std::string files = server.root().Child("files");
  std::filesystem::create_directories(files + "/more");
  WriteWholeFile(files + "/apples.txt", "Orchard apples are crisp.");
  WriteWholeFile(files + "/pears.txt", "Orchard pears are sweet.");
  WriteWholeFile(files + "/more/plums.txt", "Orchard plums are purple.");
  const int registryPort = FreeLoopbackPort();
  server.WriteServerXml(DefaultServerXml(registryPort, FreeLoopbackPort(), "", ""));
  const auto client = [&](const std::vector<std::string>& arguments, int& exitCode) {
    std::vector<std::string> argv = {TOVELD_JAVA, "-cp", kServerJar + ":" + kBuild + "/examples/ToveldExamples.jar",
                                     "com.toveld.examples.ClientExample", "127.0.0.1", std::to_string(registryPort)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunForOutput(argv, exitCode);
  };

  server.Start();
  ASSERT_TRUE(server.WaitForLogLine("Started Java VM")) << ReadWholeFile(server.root().Child("logs/Toveld.log"));
  int exitCode = -1;
  EXPECT_EQ(client({"crawl", "Fruit", files, "orchard"}, exitCode),
            "crawler files type 1\n"
            "crawl 1 new 3 unchanged 0 changed 0 deleted 0 errors 0\n"
            "found 3\n"
            "crawl 2 new 0 unchanged 3 changed 0 deleted 0 errors 0\n"
            "found 3\n");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(server.Stop(), 0);

  // The new run's log alone tells when it is ready.
  std::filesystem::remove(server.root().Child("logs/Toveld.log"));
  server.Start();
  ASSERT_TRUE(server.WaitForLogLine("Started Java VM"));
  EXPECT_EQ(client({"find", "Fruit", "plums"}, exitCode), "found 1\n");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(server.Stop(), 0);
}

// A server jar without the start-up classes: the VM runs, nothing Java-side
// is set up, and the server serves on until it is stopped.
TEST(JavaFrontTest, AJarWithoutBootstrapLeavesTheServerRunningWithoutJava) {
  JavaServerProcess server;
  std::filesystem::remove(server.root().Child("lib/ToveldServer.jar"));
  std::filesystem::copy_file(kBuild + "/java/TestFilters.jar", server.root().Child("lib/ToveldServer.jar"));
  server.WriteServerXml(DefaultServerXml(FreeLoopbackPort(), FreeLoopbackPort(), "", ""));
  server.Start();
  ASSERT_TRUE(server.WaitForLogLine("Can't find Bootstrap class.  Make sure ToveldServer.jar exists and is in the lib "
                                    "directory"));
  const std::vector<std::string> lines = server.LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "JVM started"), lines.end());
  EXPECT_EQ(LinesBeginningWith(lines, {"Collection", "Started Java VM"}), std::vector<std::string>{});
  EXPECT_EQ(server.Stop(), 0);
}

// Start-up pieces that are missing are logged and skipped, never called:
// a server jar without Startup publishes nothing over RMI, and without the
// web container's start jar no application is added; the rest of Java runs.
TEST(JavaFrontTest, MissingStartUpPiecesAreSkippedAndTheRestRuns) {
  JavaServerProcess server;
  // A class folder stands in for the jar on the class path.
  const std::string classes = server.root().Child("lib/ToveldServer.jar");
  std::filesystem::remove(classes);
  std::filesystem::copy(TOVELD_SERVER_CLASSES, classes, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(classes + "/com/toveld/server/Startup.class"));
  std::filesystem::remove(server.root().Child("Tomcat/bin/bootstrap_toveld.jar"));
  const int registryPort = FreeLoopbackPort();
  const int codeBasePort = FreeLoopbackPort();
  server.WriteServerXml(DefaultServerXml(registryPort, codeBasePort, "",
                                         Application("Site", FreeLoopbackPort(), false, server.root().path())));
  server.Start();
  ASSERT_TRUE(server.WaitForLogLine("Started Java VM"));
  EXPECT_EQ(LinesBeginningWith(server.LogLines(), {"Server setup.", "Can't find", "Failed", "Site", "Started Java VM"}),
            (std::vector<std::string>{
                "Server setup.",
                "Can't find com/toveld/server/Startup; Java clients can't reach the server over RMI",
                "Failed to initialize Embeded Engine",
                Format("Started Java VM RMIRegistryPort=%d CodeBasePort=%d", registryPort, codeBasePort)}));
  for (const std::string& address : ListeningAddresses(server.pid())) {
    EXPECT_FALSE(address.ends_with(":" + std::to_string(registryPort))) << address;
  }
  EXPECT_EQ(server.Stop(), 0);
}

// A second server whose RMI registry port is taken (here by a listening
// socket) cannot be reached by any client: it does not start, says why on
// its standard error and in the general log, and ends with status 1.
TEST(JavaFrontTest, ATakenRegistryPortEndsTheStartWithItsCause) {
  JavaServerProcess server;
  const TakenLoopbackPort taken;
  ASSERT_GT(taken.port(), 0);
  const int codeBasePort = FreeLoopbackPort();
  server.WriteServerXml(DefaultServerXml(taken.port(), codeBasePort, "", ""));
  server.Start();
  EXPECT_EQ(server.WaitForExit(), 1);

  const std::string failure = Format("Can't publish the server over RMI (RMIRegistryPort=%d CodeBasePort=%d): "
                                     "java.rmi.server.ExportException: Port already in use: %d; nested exception is: "
                                     "java.net.BindException: Address already in use",
                                     taken.port(), codeBasePort, taken.port());
  EXPECT_EQ(ReadWholeFile(server.root().Child("stdout")), "Service started\nService stopped\n");
  const std::string error = ReadWholeFile(server.root().Child("stdout.stderr"));
  EXPECT_NE(error.find(failure), std::string::npos) << error;
  const std::vector<std::string> lines = LinesBeginningWith(server.LogLines(), {"Can't publish", "Started Java VM"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, failure.size()), failure);
}

// A web application with a servlet, in `folder`: web.xml maps the servlet
// class `servletClass` to "/port" (started with the application when
// `loadOnStartup`), and the test servlets' jar is in WEB-INF/lib.
void WriteServletApplication(const std::string& folder, const std::string& servletClass, bool loadOnStartup) {
  std::filesystem::create_directories(folder + "/WEB-INF/lib");
  std::filesystem::copy_file(kBuild + "/java/TestServlets.jar", folder + "/WEB-INF/lib/TestServlets.jar");
  WriteWholeFile(folder + "/WEB-INF/web.xml",
                 "<?xml version=\"1.0\"?>\n<web-app xmlns=\"http://xmlns.jcp.org/xml/ns/javaee\" version=\"4.0\">"
                 "<servlet><servlet-name>port</servlet-name><servlet-class>" + servletClass + "</servlet-class>" +
                     (loadOnStartup ? "<load-on-startup>1</load-on-startup>" : "") +
                     "</servlet><servlet-mapping><servlet-name>port</servlet-name><url-pattern>/port</url-pattern>"
                     "</servlet-mapping></web-app>\n");
}

// Each application reads the RMI registry's port from its context
// parameter as it starts. One that cannot start is logged with its cause
// and gives its port back, instead of answering 404 there.
TEST(JavaFrontTest, WebApplicationsGetTheRegistryPortOrFailWithTheirCause) {
  JavaServerProcess server;
  const std::string apps = server.root().Child("apps");
  WriteServletApplication(apps + "/good", "com.toveld.test.RegistryPortServlet", false);
  WriteServletApplication(apps + "/classless", "com.toveld.test.Missing", true);
  std::filesystem::create_directories(apps + "/malformed/WEB-INF");
  WriteWholeFile(apps + "/malformed/WEB-INF/web.xml", "<web-app");
  const TakenLoopbackPort taken;
  const struct {
    const char* name;
    std::string root;
    int port;
    std::string failure;  // how its line in the general log begins; empty: it runs
  } applications[] = {
      {"Good", apps + "/good", FreeLoopbackPort(), ""},
      {"Malformed", apps + "/malformed", FreeLoopbackPort(),
       "org.apache.catalina.LifecycleException: The application Malformed did not start: Parse fatal error at line [1] "
       "column [9]: org.xml.sax.SAXParseException; systemId: file:" + apps + "/malformed/WEB-INF/web.xml; lineNumber: "
       "1; columnNumber: 9; XML document structures must start and end within the same entity."},
      {"Rootless", apps + "/none", FreeLoopbackPort(),
       "org.apache.catalina.LifecycleException: The application Rootless did not start: "
       "java.lang.IllegalArgumentException: The main resource set specified [" + apps + "/none] is not valid"},
      {"Classless", apps + "/classless", FreeLoopbackPort(),
       "org.apache.catalina.LifecycleException: The application Classless did not start: Servlet [port] in web "
       "application [] threw load() exception: java.lang.ClassNotFoundException: com.toveld.test.Missing"},
      {"Taken", apps + "/good", taken.port(),
       Format("org.apache.catalina.LifecycleException: The connector on port %d cannot listen: "
              "java.net.BindException: Address already in use",
              taken.port())},
      // Port 0 would be a port the system picks, which no client knows.
      {"Portless", apps + "/good", 0,
       "java.lang.IllegalArgumentException: The port 0 of the application Portless is not a port (a number from 1 "
       "to 65535)"},
  };
  const int registryPort = FreeLoopbackPort();
  std::string configured;
  for (const auto& a : applications) configured += Application(a.name, a.port, false, a.root);
  server.WriteServerXml(DefaultServerXml(registryPort, FreeLoopbackPort(), " LogLevel=\"1\"", configured));
  server.Start();
  ASSERT_TRUE(server.WaitForLogLine("Started Java VM")) << ReadWholeFile(server.root().Child("logs/Toveld.log"));

  const std::string answer = HttpGet(applications[0].port, "/port");
  EXPECT_NE(answer.find("\r\n\r\nregistry port " + std::to_string(registryPort)), std::string::npos) << answer;
  const std::vector<std::string> lines = server.LogLines();
  for (const auto& a : applications) {
    SCOPED_TRACE(a.name);
    const std::vector<std::string> logged = LinesBeginningWith(
        lines, {std::string(a.name) + " setup", "Failed to initialize Application " + std::string(a.name)});
    ASSERT_EQ(logged.size(), 1u);
    if (a.failure.empty()) {
      EXPECT_EQ(logged[0], Format("%s setup port=%d secure=false", a.name, a.port));
      continue;
    }
    const std::string prefix = "Failed to initialize Application " + std::string(a.name) + ": " + a.failure;
    EXPECT_EQ(logged[0].substr(0, prefix.size()), prefix) << logged[0];
    if (a.port != taken.port()) {
      EXPECT_EQ(HttpGet(a.port, "/"), "");
    }
  }
  for (const std::string& address : ListeningAddresses(server.pid())) {
    for (const auto& a : applications) {
      if (!a.failure.empty()) {
        EXPECT_FALSE(address.ends_with(":" + std::to_string(a.port))) << a.name;
      }
    }
  }
  // The container itself starts without an error of its own; at level 1 it
  // writes its information lines and no details.
  const std::string javaLog = ReadWholeFile(server.root().Child("logs/Java.log"));
  EXPECT_EQ(javaLog.find("SEVERE: Unknown default host"), std::string::npos) << javaLog;
  EXPECT_GT(JavaLogRecords(javaLog, "INFO", "org.apache."), 0u) << javaLog;
  EXPECT_EQ(javaLog.find("\nFINE: "), std::string::npos) << javaLog;
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace Toveld
