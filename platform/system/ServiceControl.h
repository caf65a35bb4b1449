// ServiceControl: the service control manager as a service process sees it
// (StartServiceCtrlDispatcher, RegisterServiceCtrlHandler, SetServiceStatus)
// on Linux, where systemd is the service manager.
//
// The dispatcher succeeds only when the service manager started the process
// (INVOCATION_ID or NOTIFY_SOCKET in the environment); from a console it
// fails at once with ERROR_FAILED_SERVICE_CONTROLLER_CONNECT. When it
// succeeds it runs the table's first service main on a thread of its own
// and, on the calling thread, hands each control sent with
// SendServiceControl to the registered handler, in order, until the service
// main has returned. Controls sent before the handler is registered wait
// for it. Status reports go to NOTIFY_SOCKET when it is set (RUNNING as
// "READY=1", STOP_PENDING as "STOPPING=1", each with a "STATUS=" line) and
// are kept in the process for tests.
//
// Thread-safety: every function may be called from any thread. One
// dispatcher runs at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace Toveld {

inline constexpr uint32_t SERVICE_WIN32_OWN_PROCESS = 0x10;

inline constexpr uint32_t SERVICE_STOPPED = 1;
inline constexpr uint32_t SERVICE_START_PENDING = 2;
inline constexpr uint32_t SERVICE_STOP_PENDING = 3;
inline constexpr uint32_t SERVICE_RUNNING = 4;

inline constexpr uint32_t SERVICE_ACCEPT_STOP = 1;

inline constexpr uint32_t SERVICE_CONTROL_STOP = 1;
inline constexpr uint32_t SERVICE_CONTROL_PAUSE = 2;
inline constexpr uint32_t SERVICE_CONTROL_CONTINUE = 3;
inline constexpr uint32_t SERVICE_CONTROL_INTERROGATE = 4;
inline constexpr uint32_t SERVICE_CONTROL_SHUTDOWN = 5;

inline constexpr int32_t ERROR_FAILED_SERVICE_CONTROLLER_CONNECT = 1063;

struct ServiceStatus {
  uint32_t serviceType = 0;
  uint32_t currentState = 0;
  uint32_t controlsAccepted = 0;
  uint32_t win32ExitCode = 0;
  uint32_t serviceSpecificExitCode = 0;
  uint32_t checkPoint = 0;
  uint32_t waitHint = 0;
};

using ServiceMainFunction = void (*)(uint32_t argc, char** argv);
using ServiceHandlerFunction = void (*)(uint32_t control);

struct ServiceTableEntry {
  const char* serviceName;  // null ends the table
  ServiceMainFunction serviceMain;
};

// Identifies a registered handler; 0 is none.
using ServiceStatusHandle = uintptr_t;

// True when the service manager started this process.
bool StartedByServiceManager();

// Runs the service as described above and returns true once its service
// main has returned; false when the process was not started by the service
// manager or the table is empty.
bool StartServiceCtrlDispatcher(const ServiceTableEntry* table);

// Registers the handler of the running service; 0 when no dispatcher runs.
ServiceStatusHandle RegisterServiceCtrlHandler(const char* serviceName, ServiceHandlerFunction handler);

// Reports the service's status; false for an unknown handle.
bool SetServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status);

// The service manager's side: queues a control for the running service's
// handler. False (the control is dropped) when no dispatcher runs.
bool SendServiceControl(uint32_t control);

// The states reported since the last clear, in order.
std::vector<uint32_t> ReportedServiceStates();
void ClearReportedServiceStates();

}  // namespace Toveld
