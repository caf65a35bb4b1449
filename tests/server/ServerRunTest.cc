// Running the server in this process: which mode the registry selects, the
// start-up order, the idle monitor and the service's reports. The stop
// pause is 0 here; the child-process tests keep the real one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "tests/support/ServerTree.h"
#include "tests/support/TestThread.h"

namespace Toveld {
namespace {

constexpr char kBanner[] = "***************** Brevora Server Starting *****************";

// The general log's lines without their time prefix (standard output lines
// that were sent to it have none).
std::vector<std::string> Lines(const std::string& text) {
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
      for (const std::string& line : Lines(tree_.GeneralLogLines())) seen += line == kBanner;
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
  EXPECT_EQ(Lines(tree_.GeneralLogLines()), (std::vector<std::string>{told, told}));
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
  EXPECT_EQ(Lines(tree_.GeneralLogLines()), (std::vector<std::string>{told, told + ".  Nothing was registered"}));
  EXPECT_EQ(ReadWholeFile(path), "not a registry\n");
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
  EXPECT_EQ(Lines(tree_.GeneralLogLines()),
            (std::vector<std::string>{
                "Service started",
                "Can't find " + tree_.BinDir() + "server.xml.  Java interfaces are not available",
                kBanner,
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
