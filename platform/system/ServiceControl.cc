/*
 * Runs a service's main function on a thread of its own while the thread that called the
 * dispatcher passes queued controls to the registered handler. One Dispatcher object holds the
 * shared state: its mutex guards the fields, and its condition variable wakes the delivery loop
 * when a handler is registered, a control arrives or the service main returns. A handler can be
 * registered and a control queued only while a dispatcher runs. Status reports take another path:
 * the state is recorded under the mutex, then sent as a datagram to systemd.
 */
#include "platform/system/ServiceControl.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace Toveld {
namespace {

constexpr ServiceStatusHandle kServiceHandle = 1;

// The dispatcher's state; never destroyed, so late calls during exit are
// harmless.
struct Dispatcher {
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false;
  bool serviceReturned = false;
  ServiceHandlerFunction handler = nullptr;
  // First in, first out. Controls wait here until a handler exists and are discarded at the start
  // and end of a run.
  std::deque<uint32_t> controls;
  // Kept across runs; only ClearReportedServiceStates empties it.
  std::vector<uint32_t> reportedStates;
};

Dispatcher& TheDispatcher() {
  static Dispatcher* dispatcher = new Dispatcher;
  return *dispatcher;
}

const char* StateText(uint32_t state) {
  switch (state) {
    case SERVICE_STOPPED: return "STATUS=Stopped";
    case SERVICE_START_PENDING: return "STATUS=Starting";
    case SERVICE_STOP_PENDING: return "STOPPING=1\nSTATUS=Stopping";
    case SERVICE_RUNNING: return "READY=1\nSTATUS=Running";
    default: return "STATUS=Unknown state";
  }
}

// One datagram to the service manager's notification socket; nothing when
// it is not set or cannot be reached.
void Notify(const char* text) {
  const char* socketPath = std::getenv("NOTIFY_SOCKET");
  if (socketPath == nullptr || socketPath[0] == '\0') return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t length = std::strlen(socketPath);
  // The longest accepted path leaves at least one zero byte of `address` behind the copied text.
  if (length >= sizeof(address.sun_path)) return;
  std::memcpy(address.sun_path, socketPath, length);
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';  // abstract name space
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // An abstract name has no terminating 0, so the length must be exact: "@ab" gives the offset of
  // sun_path plus 3.
  const auto addressLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  (void)::sendto(fd, text, std::strlen(text), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                 addressLength);
  ::close(fd);
}

}  // namespace

bool StartedByServiceManager() {
  const char* invocation = std::getenv("INVOCATION_ID");
  const char* notify = std::getenv("NOTIFY_SOCKET");
  return (invocation != nullptr && invocation[0] != '\0') || (notify != nullptr && notify[0] != '\0');
}

bool StartServiceCtrlDispatcher(const ServiceTableEntry* table) {
  if (!StartedByServiceManager() || table == nullptr || table[0].serviceName == nullptr) return false;
  Dispatcher& d = TheDispatcher();
  {
    std::lock_guard lock(d.mutex);
    if (d.running) return false;
    d.running = true;
    d.serviceReturned = false;
    d.handler = nullptr;
    d.controls.clear();
  }
  std::string name = table[0].serviceName;
  const ServiceMainFunction serviceMain = table[0].serviceMain;
  std::thread service([&d, &name, serviceMain] {
    char* argv[] = {name.data(), nullptr};
    serviceMain(1, argv);
    // Setting the flag under the mutex keeps the waiting loop from missing this wake-up between
    // its test and its sleep.
    std::lock_guard lock(d.mutex);
    d.serviceReturned = true;
    d.changed.notify_all();
  });
  std::unique_lock lock(d.mutex);
  for (;;) {
    d.changed.wait(lock, [&d] { return d.serviceReturned || (d.handler != nullptr && !d.controls.empty()); });
    // Tested before the end of the service, so controls already queued still reach a registered
    // handler after the service main has returned.
    if (d.handler != nullptr && !d.controls.empty()) {
      const uint32_t control = d.controls.front();
      d.controls.pop_front();
      const ServiceHandlerFunction handler = d.handler;
      // The handler runs unlocked because SetServiceStatus takes this same mutex, which is not
      // re-entrant.
      lock.unlock();
      handler(control);
      lock.lock();
      continue;
    }
    break;  // the service main has returned
  }
  lock.unlock();
  service.join();
  lock.lock();
  // Stays true until the join is over, so no second dispatcher starts while the old service thread
  // exists.
  d.running = false;
  d.handler = nullptr;
  d.controls.clear();
  return true;
}

ServiceStatusHandle RegisterServiceCtrlHandler(const char* serviceName, ServiceHandlerFunction handler) {
  Dispatcher& d = TheDispatcher();
  std::lock_guard lock(d.mutex);
  if (!d.running || serviceName == nullptr || handler == nullptr) return 0;
  d.handler = handler;
  d.changed.notify_all();
  return kServiceHandle;
}

bool SetServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status) {
  if (handle != kServiceHandle) return false;
  Dispatcher& d = TheDispatcher();
  {
    std::lock_guard lock(d.mutex);
    d.reportedStates.push_back(status.currentState);
  }
  // Sent after the mutex is released, so the socket call does not hold up control delivery.
  Notify(StateText(status.currentState));
  return true;
}

bool SendServiceControl(uint32_t control) {
  Dispatcher& d = TheDispatcher();
  std::lock_guard lock(d.mutex);
  if (!d.running) return false;
  d.controls.push_back(control);
  d.changed.notify_all();
  return true;
}

std::vector<uint32_t> ReportedServiceStates() {
  Dispatcher& d = TheDispatcher();
  std::lock_guard lock(d.mutex);
  return d.reportedStates;
}

void ClearReportedServiceStates() {
  Dispatcher& d = TheDispatcher();
  std::lock_guard lock(d.mutex);
  d.reportedStates.clear();
}

}  // namespace Toveld
