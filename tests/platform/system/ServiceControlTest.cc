// The service control manager stand-in: the dispatcher runs only under the
// service manager, hands controls to the handler on its own thread, and
// passes status reports to the notification socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/ServiceControl.h"
#include "tests/support/TempFolder.h"

namespace Toveld {
namespace {

std::thread::id dispatcherThread;
std::thread::id handlerThread;
std::vector<uint32_t> handled;
std::atomic<size_t> handledCount{0};
// Set by the service main once the handler is registered; the handler may
// run before that assignment, so it waits for it.
std::atomic<ServiceStatusHandle> handle{0};

void Handler(uint32_t control) {
  handlerThread = std::this_thread::get_id();
  handled.push_back(control);
  while (handle == 0) std::this_thread::yield();
  ServiceStatus status;
  status.currentState = SERVICE_STOP_PENDING;
  SetServiceStatus(handle, status);
  ++handledCount;
}

void ServiceMain(uint32_t argc, char** argv) {
  EXPECT_EQ(argc, 1u);
  EXPECT_STREQ(argv[0], "Test Service");
  // Sent before the handler exists: kept for it.
  EXPECT_TRUE(SendServiceControl(SERVICE_CONTROL_STOP));
  EXPECT_TRUE(SendServiceControl(77));
  handle = RegisterServiceCtrlHandler("Test Service", Handler);
  ASSERT_NE(handle.load(), 0u);
  ServiceStatus status;
  status.currentState = SERVICE_RUNNING;
  EXPECT_TRUE(SetServiceStatus(handle, status));
  while (handledCount < 2) std::this_thread::yield();
}

class ServiceControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("INVOCATION_ID");
    unsetenv("NOTIFY_SOCKET");
  }
  void TearDown() override {
    unsetenv("INVOCATION_ID");
    unsetenv("NOTIFY_SOCKET");
  }
};

TEST_F(ServiceControlTest, FromAConsoleTheDispatcherFails) {
  const ServiceTableEntry table[] = {{"Test Service", ServiceMain}, {nullptr, nullptr}};
  EXPECT_FALSE(StartedByServiceManager());
  EXPECT_FALSE(StartServiceCtrlDispatcher(table));
  EXPECT_EQ(RegisterServiceCtrlHandler("Test Service", Handler), 0u);
  EXPECT_FALSE(SendServiceControl(SERVICE_CONTROL_STOP));
  EXPECT_FALSE(SetServiceStatus(0, ServiceStatus{}));
}

TEST_F(ServiceControlTest, UnderTheServiceManagerControlsReachTheHandlerOnTheDispatcherThread) {
  TempFolder folder;
  const std::string socketPath = folder.Child("notify");
  const int listener = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  setenv("NOTIFY_SOCKET", socketPath.c_str(), 1);
  ClearReportedServiceStates();
  handled.clear();
  handledCount = 0;
  handle = 0;

  const ServiceTableEntry table[] = {{"Test Service", ServiceMain}, {nullptr, nullptr}};
  dispatcherThread = std::this_thread::get_id();
  EXPECT_TRUE(StartServiceCtrlDispatcher(table));
  EXPECT_EQ(handled, (std::vector<uint32_t>{SERVICE_CONTROL_STOP, 77}));
  EXPECT_EQ(handlerThread, dispatcherThread);
  // The controls may reach the handler before the service reports that it
  // runs, so the reports are compared in no particular order.
  std::vector<uint32_t> states = ReportedServiceStates();
  std::sort(states.begin(), states.end());
  EXPECT_EQ(states, (std::vector<uint32_t>{SERVICE_STOP_PENDING, SERVICE_STOP_PENDING, SERVICE_RUNNING}));

  std::vector<std::string> notes;
  char buffer[256];
  for (ssize_t n; (n = recv(listener, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) notes.emplace_back(buffer, n);
  close(listener);
  std::sort(notes.begin(), notes.end());
  EXPECT_EQ(notes, (std::vector<std::string>{"READY=1\nSTATUS=Running", "STOPPING=1\nSTATUS=Stopping",
                                             "STOPPING=1\nSTATUS=Stopping"}));
  // Once the service main has returned, nothing runs.
  EXPECT_FALSE(SendServiceControl(SERVICE_CONTROL_STOP));
}

}  // namespace
}  // namespace Toveld
