// Running the server in this process: which mode the registry selects, the
// start-up order, the idle monitor and the service's reports. The stop
// pause is 0 here; the child-process tests keep the real one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "crawlers/base/RunningCrawls.h"
#include "platform/com/ClassTable.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ModuleLock.h"
#include "platform/com/ToveldGuids.h"
#include "platform/system/EventLog.h"
#include "platform/system/ServiceControl.h"
#include "runtime/DescriptorCache.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "server/ProcessEntry.h"
#include "server/ServerRegistry.h"
#include "server/ServiceModule.h"
#include "server/com/IdleTimeout.h"
#include "server/com/ServerFaces.h"
#include "server/typelib/ServerIdentity.h"
#include "tests/support/PermissionsAsOwner.h"
#include "tests/support/ServerTree.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

constexpr char kBanner[] = "***************** Brevora Server Starting *****************";

// The general log's lines without their time prefix (standard output lines
// that were sent to it have none).
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class ServerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("INVOCATION_ID");
    unsetenv("NOTIFY_SOCKET");
    g_stopPause = 0;
    ClearReportedEvents();
    ClearReportedServiceStates();
  }
  void TearDown() override {
    unsetenv("INVOCATION_ID");
    g_stopPause = 1000;
    // Each run's stop closed the process to crawls.
    ReopenCrawlsForTesting();
  }

  // Registers the server, then gives "LocalService" the value `set` writes.
  template <typename Set>
  void RegisterWithLocalService(Set set) {
    ASSERT_EQ(WinMain("-RegServer"), 0);
    RegistryKey app;
    ASSERT_EQ(app.Open(ClassesRoot(), std::string("AppID\\") + kAppId, kKeyWrite), ERROR_SUCCESS);
    set(app);
  }

  void WriteServerXml(const std::string& inside) {
    WriteWholeFile(tree_.BinDir() + "server.xml", "<ToveldServer>" + inside + "</ToveldServer>");
  }

  // Runs the program's entry on a thread of its own.
  std::unique_ptr<TestThread> RunServer() {
    exitCode_ = -1;
    return std::make_unique<TestThread>([this] { exitCode_ = WinMain(""); });
  }

  // Waits until the start banner is logged (`count` times in all).
  bool WaitForBanner(size_t count = 1) {
    for (int i = 0; i < 2000; ++i) {
      size_t seen = 0;
      for (const std::string& line : LinesOf(tree_.GeneralLogLines())) seen += line == kBanner;
      if (seen >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ScopedServerTree tree_;
  std::atomic<int> exitCode_{-1};
};

// Started before it was ever registered, the server starts nothing and
// says what to run, on standard error and in the general log.
TEST_F(ServerRunTest, WithoutTheAppIdKeyNothingStartsAndTheUserIsToldToRegister) {
  const std::string told = "The server is not registered, so it does not start: run \"" + CurrentProgramPath() +
                           " -RegServer\" once, then start it again";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(WinMain(""), ERROR_FILE_NOT_FOUND);
  // The "AppID" key alone is not enough either.
  RegistryKey appIds;
  ASSERT_EQ(appIds.Create(ClassesRoot(), "AppID"), ERROR_SUCCESS);
  EXPECT_EQ(WinMain(""), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), told + "\n" + told + "\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(LinesOf(tree_.GeneralLogLines()), (std::vector<std::string>{told, told}));
  EXPECT_TRUE(ReportedEvents().empty());
  EXPECT_TRUE(ReportedServiceStates().empty());
}

// A registry file the registry did not write is not taken for an empty
// one: neither a start nor a registration goes on, and both name the file
// and what to do, instead of "not registered" and a silent failure.
TEST_F(ServerRunTest, ADamagedRegistryFileIsNamedByTheStartAndByTheRegistration) {
  const std::string path = ServerRegistryFile().path();
  WriteWholeFile(path, "not a registry\n");
  const std::string told = "The registry file " + path + " is damaged: delete it and run \"" + CurrentProgramPath() +
                           " -RegServer\" again";
  testing::internal::CaptureStderr();
  EXPECT_EQ(WinMain(""), ERROR_BADDB);
  EXPECT_EQ(WinMain("-RegServer"), E_FAIL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            told + "\n" + std::string(kServiceName) + ": " + told + ".  Nothing was registered\n");
  EXPECT_EQ(LinesOf(tree_.GeneralLogLines()), (std::vector<std::string>{told, told + ".  Nothing was registered"}));
  EXPECT_EQ(ReadWholeFile(path), "not a registry\n");
}

// A registry file (or its lock) that this user cannot read is not taken for
// a missing registration: the start, -RegServer and -UnregServer each say
// which file cannot be read, by whom and why, and change nothing; one it
// cannot write is refused by the switches alike.
TEST_F(ServerRunTest, AnUnreadableRegistryFileIsNamedWithTheUserWhoCannotReadIt) {
  ASSERT_EQ(WinMain("-RegServer"), 0);
  const std::string path = ServerRegistryFile().path();
  const std::string registered = ReadWholeFile(path);
  const std::string user = ProcessUserName();
  const struct {
    std::string unreadable;
    std::string why;
  } cases[] = {
      {path, "Permission denied"},
      {path + ".lock", "its lock " + path + ".lock: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unreadable);
    ASSERT_EQ(::chmod(c.unreadable.c_str(), 0), 0);
    const std::string told =
        "The registry file " + path + " cannot be read by the user " + user + " (" + c.why + "; the file belongs to " +
        user + ")";
    testing::internal::CaptureStderr();
    {
      const PermissionsAsOwner asOwner;
      EXPECT_EQ(WinMain(""), ERROR_ACCESS_DENIED);
      EXPECT_EQ(WinMain("-RegServer"), E_FAIL);
      EXPECT_EQ(WinMain("-UnregServer"), E_FAIL);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              told + ", so the server does not start\n" + kServiceName + ": " + told + ".  Nothing was registered\n" +
                  kServiceName + ": " + told + ".  Nothing was unregistered\n");
    ASSERT_EQ(::chmod(c.unreadable.c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(path), registered);
  }

  // A registry it can read but not replace (its folder is not the user's)
  // fails the switches the same way; the start only reads it.
  const std::string folder = path.substr(0, path.rfind('/'));
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const std::string told = "The registry file " + path + " cannot be written by the user " + user + " (its folder " +
                           folder + ": Permission denied; the folder belongs to " + user + ")";
  testing::internal::CaptureStderr();
  {
    const PermissionsAsOwner asOwner;
    EXPECT_EQ(WinMain("-RegServer"), E_FAIL);
    EXPECT_EQ(WinMain("-UnregServer"), E_FAIL);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kServiceName) + ": " + told +
                                                        ".  Nothing was registered\n" + kServiceName + ": " + told +
                                                        ".  Nothing was unregistered\n");
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(ReadWholeFile(path), registered);
}

// Java clients are the only way to reach the server: a server.xml whose
// Java front cannot listen (a port that is no port) or whose Java VM
// cannot be loaded ends the start with status 1, before any collection is
// opened, and says why on standard error and in the general log. The
// errors of a file that is not well formed are printed too, with their
// line and column, and the start goes on with what was read before them.
TEST_F(ServerRunTest, AJavaFrontThatCannotListenOrLoadEndsTheStartWithItsCause) {
  ASSERT_EQ(WinMain("-RegServer"), 0);
  const std::string serverXml = tree_.BinDir() + "server.xml";
  const std::string notJava = tree_.BinDir() + "notjava";
  std::filesystem::create_directories(notJava + "/lib/server");
  WriteWholeFile(notJava + "/lib/server/libjvm.so", std::string(256, 'x'));
  const std::string badPort = "\", which is not a port (a number from 1 to 65535), so the server does not start";
  const std::string lookFor = "Can't find libjvm.so.  Please make sure that JREHome in server.xml names a Java "
                              "installation, or leave it empty for the JDK the server was built with (looked for ";
  const struct {
    std::string file;
    std::string told;
  } cases[] = {
      {"<ToveldServer><JavaInterfaces><RMIRegistryPort>abc</RMIRegistryPort></JavaInterfaces></ToveldServer>",
       "server.xml gives RMIRegistryPort \"abc" + badPort},
      {"<ToveldServer><JavaInterfaces><RMIRegistryPort>0</RMIRegistryPort></JavaInterfaces></ToveldServer>",
       "server.xml gives RMIRegistryPort \"0" + badPort},
      {"<ToveldServer><JavaInterfaces><RMIRegistryPort> 70000</RMIRegistryPort></JavaInterfaces></ToveldServer>",
       "server.xml gives RMIRegistryPort \" 70000" + badPort},
      {"<ToveldServer><JavaInterfaces><CodeBasePort>-1</CodeBasePort></JavaInterfaces></ToveldServer>",
       "server.xml gives CodeBasePort \"-1" + badPort},
      {"<ToveldServer><JavaInterfaces Debug=\"Y\"><DebugPort>65536</DebugPort></JavaInterfaces></ToveldServer>",
       "server.xml gives DebugPort \"65536" + badPort},
      // The debugger's port counts only with Debug on.
      {"<ToveldServer><JavaInterfaces><DebugPort>0</DebugPort><JREHome>/no/java</JREHome></JavaInterfaces>"
       "</ToveldServer>",
       lookFor + "/no/java/lib/server/libjvm.so, /no/java/lib/client/libjvm.so, /no/java/jre/lib/server/libjvm.so, "
                 "/no/java/jre/lib/client/libjvm.so)"},
      {"<ToveldServer><JavaInterfaces><JREHome>java</JREHome></JavaInterfaces></ToveldServer>",
       "Can't find libjvm.so: JREHome \"java\" in server.xml is not an absolute path"},
      {"<ToveldServer><JavaInterfaces><JREHome>" + notJava + "</JREHome></JavaInterfaces></ToveldServer>",
       lookFor + notJava + "/lib/server/libjvm.so, " + notJava + "/lib/client/libjvm.so, " + notJava +
           "/jre/lib/server/libjvm.so, " + notJava + "/jre/lib/client/libjvm.so); " + notJava +
           "/lib/server/libjvm.so: invalid ELF header"},
      {"<ToveldServer>\n  <JavaInterfaces>\n    <JREHome>/no/java</JREHome>\n  </JavaInterfaces>\n  <ComInterfaces>\n"
       "  </ComInterface>\n</ToveldServer>\n",
       "Error parsing " + serverXml + ": expected end of tag 'ComInterfaces' (line 6, column 5)\n" + lookFor +
           "/no/java/lib/server/libjvm.so, /no/java/lib/client/libjvm.so, /no/java/jre/lib/server/libjvm.so, "
           "/no/java/jre/lib/client/libjvm.so)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteWholeFile(serverXml, c.file);
    std::filesystem::remove(tree_.GeneralLogPath());
    ResetGeneralLogForTesting();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMain(""), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told + "\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Service started\nService stopped\n");
    const std::vector<std::string> log = LinesOf(tree_.GeneralLogLines());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), kBanner);
    EXPECT_EQ(log.back(), c.told.substr(c.told.rfind('\n') + 1));
    // Nothing of the server was made: no collection was opened.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) {
                return line.rfind("Default collection path", 0) == 0;
              }),
              0);
  }
}

// Any string in "LocalService" selects the service, which runs under the
// service manager and falls back to a local server from a console; any
// other type selects the local server.
TEST_F(ServerRunTest, LocalServiceValueAndServiceManagerChooseTheMode) {
  struct Case {
    const char* name;
    void (*set)(RegistryKey&);
    bool underServiceManager;
    bool runsAsService;
  };
  const Case cases[] = {
      {"string", [](RegistryKey& k) { k.SetString("LocalService", "anything"); }, true, true},
      {"empty string", [](RegistryKey& k) { k.SetString("LocalService", ""); }, true, true},
      {"multi-string", [](RegistryKey& k) { k.SetMultiString("LocalService", {"x"}); }, true, true},
      {"string from a console", [](RegistryKey& k) { k.SetString("LocalService", ""); }, false, false},
      {"number", [](RegistryKey& k) { k.SetNumber("LocalService", 1); }, true, false},
      {"no value", [](RegistryKey&) {}, true, false},
      {"unterminated string", [](RegistryKey& k) { k.SetValue("LocalService", REG_SZ, "abc"); }, true, false},
      {"string beyond 260 bytes", [](RegistryKey& k) { k.SetString("LocalService", std::string(260, 'x')); }, true,
       false},
  };
  size_t runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterWithLocalService(c.set);
    if (c.underServiceManager) {
      setenv("INVOCATION_ID", "0123", 1);
    } else {
      unsetenv("INVOCATION_ID");
    }
    ClearReportedServiceStates();
    ClearReportedEvents();
    testing::internal::CaptureStdout();
    auto server = RunServer();
    ASSERT_TRUE(WaitForBanner(++runs));
    EXPECT_EQ(g_serviceModule.IsService(), c.runsAsService);
    g_serviceModule.RequestStop();
    ASSERT_TRUE(server->WaitDone());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode_, 0);
    if (c.runsAsService) {
      EXPECT_EQ(ReportedServiceStates(), (std::vector<uint32_t>{SERVICE_START_PENDING, SERVICE_RUNNING,
                                                                SERVICE_STOP_PENDING, SERVICE_STOPPED}));
      EXPECT_EQ(ReportedEvents(), (std::vector<std::string>{"Service started", "Service stopped"}));
      EXPECT_EQ(out, "");
    } else {
      EXPECT_TRUE(ReportedServiceStates().empty());
      EXPECT_TRUE(ReportedEvents().empty());
      EXPECT_EQ(out, "Service started\nService stopped\n");
    }
  }
}

// "Service started" goes out before server.xml is read, and "Service
// stopped" after the stop sequence: standard output shares the general
// log's file here, so the file holds the true order.
TEST_F(ServerRunTest, ServiceStartedPrecedesTheBannerAndAMissingServerXmlIsLogged) {
  ASSERT_EQ(WinMain("-RegServer"), 0);
  std::fflush(stdout);
  const int savedStdout = dup(STDOUT_FILENO);
  const int log = open(tree_.GeneralLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(log, 0);
  dup2(log, STDOUT_FILENO);
  close(log);
  auto server = RunServer();
  const bool started = WaitForBanner();
  g_serviceModule.RequestStop();
  const bool done = server->WaitDone();
  std::fflush(stdout);
  dup2(savedStdout, STDOUT_FILENO);
  close(savedStdout);
  ASSERT_TRUE(started);
  ASSERT_TRUE(done);
  // The process-wide registries are made before the collection manager,
  // in their order.
  EXPECT_EQ(LinesOf(tree_.GeneralLogLines()),
            (std::vector<std::string>{
                "Service started",
                kBanner,
                "Can't find " + tree_.BinDir() + "server.xml.  Java interfaces are not available",
                "Java interfaces are not available",
                "Reading parser information from " + tree_.BinDir() + "parsers.xml",
                "Error parsing 'parsers.xml' message: unable to open primary document entity '" + tree_.BinDir() +
                    "parsers.xml'",
                "No search filters found.",
                "No custom crawlers found.",
                "Default collection path " + tree_.BinDir(),
                "Working directory " + tree_.BinDir(),
                "Warning Error Messages File Not Found",
                "Open files: the server may hold " + std::to_string(DescriptorCache::SoftLimit()) +
                    "; the files of the collections' indexes keep at most " +
                    std::to_string(DescriptorCache::Instance().Bound()) +
                    " of them open, closing those used least recently when they need more",
                "Service stopped",
            }));
}

// A quit posted before the loop starts (as a stop signal during the
// start-up) ends the loop as soon as it starts.
TEST_F(ServerRunTest, StopRequestedDuringStartUpEndsTheLoopAtOnce) {
  ASSERT_EQ(WinMain("-RegServer"), 0);
  testing::internal::CaptureStdout();
  g_serviceModule.RequestStop();
  EXPECT_EQ(WinMain(""), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Service started\nService stopped\n");
  EXPECT_TRUE(WaitForBanner());
}

TEST_F(ServerRunTest, IdleTimeoutEndsALocalServerOnceTheLastLockIsReleased) {
  WriteServerXml("<ComInterfaces><IdleTimeout>200</IdleTimeout></ComInterfaces>");
  ASSERT_EQ(WinMain("-RegServer"), 0);
  testing::internal::CaptureStdout();
  auto server = RunServer();
  ASSERT_TRUE(WaitForBanner());
  // The banner opens the start; server.xml is read after it.
  for (int i = 0; i < 1000 && g_idleTimeout != 200u; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(g_idleTimeout, 200u);
  // Objects take the module lock through the platform's interface.
  EXPECT_EQ(ModuleLock(), 1);
  EXPECT_EQ(ModuleLock(), 2);
  EXPECT_EQ(ModuleUnlock(), 1);
  EXPECT_EQ(g_serviceModule.GetLockCount(), 1);
  EXPECT_FALSE(server->WaitDone(400));  // a client still holds the module
  EXPECT_EQ(ModuleUnlock(), 0);
  EXPECT_TRUE(server->WaitDone());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(exitCode_, 0);
}

// A client's Shutdown lets a local server without a time-out end as soon
// as the client lets go of its last object.
TEST_F(ServerRunTest, ShutdownEndsALocalServerAtTheLastRelease) {
  ASSERT_EQ(WinMain("-RegServer"), 0);
  testing::internal::CaptureStdout();
  auto server = RunServer();
  ASSERT_TRUE(WaitForBanner());
  ComPtr<ToveldLib::ICollectionManager> manager;
  ASSERT_EQ(CoCreateInstance(CLSID_CollectionManager, nullptr, CLSCTX_LOCAL_SERVER, IID_ICollectionManager,
                             manager.OutVoid()),
            S_OK);
  EXPECT_EQ(g_serviceModule.GetLockCount(), 1);
  EXPECT_EQ(manager->Shutdown(), S_OK);
  manager.Reset();
  EXPECT_TRUE(server->WaitDone());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(exitCode_, 0);
}

// Without a time-out a local server outlives its last client, and a service
// never ends by idleness; a service logs controls it does not know.
TEST_F(ServerRunTest, NoIdleEndWithoutATimeOutOrAsAService) {
  struct Case {
    const char* name;
    std::string serverXml;
    bool service;
  };
  const Case cases[] = {
      {"local server, default time-out", "", false},
      {"service, time-out 200", "<ComInterfaces><IdleTimeout>200</IdleTimeout></ComInterfaces>", true},
  };
  size_t runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteServerXml(c.serverXml);
    RegisterWithLocalService([&c](RegistryKey& k) {
      if (c.service) k.SetString("LocalService", kServiceName);
    });
    if (c.service) setenv("INVOCATION_ID", "0123", 1);
    ClearReportedEvents();
    testing::internal::CaptureStdout();
    auto server = RunServer();
    ASSERT_TRUE(WaitForBanner(++runs));
    g_serviceModule.Lock();
    g_serviceModule.Unlock();
    EXPECT_FALSE(server->WaitDone(400));
    if (c.service) {
      ASSERT_TRUE(SendServiceControl(SERVICE_CONTROL_PAUSE));
      ASSERT_TRUE(SendServiceControl(SERVICE_CONTROL_INTERROGATE));
      ASSERT_TRUE(SendServiceControl(200));
    }
    g_serviceModule.RequestStop();
    ASSERT_TRUE(server->WaitDone());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode_, 0);
    if (c.service) {
      EXPECT_EQ(ReportedEvents(),
                (std::vector<std::string>{"Service started", "Bad service request", "Service stopped"}));
    }
  }
}

}  // namespace
}  // namespace Toveld
