// CServiceModule: the server process as a service under the service manager
// or as a local server, from start-up to stop.
//
// `Start` runs the service (the dispatcher runs `ServiceMain` on a thread of
// its own and hands controls to `Handler` on the calling thread) or, when
// the service flag is clear or the process was not started by the service
// manager, runs `Run` on the calling thread as a local server and then
// writes "Service stopped", as the service main does for a service. `Run`
// is the start-up sequence (idle monitor, class objects, "Service started", the
// running report of a service, `StartServer`), the message loop of the
// start-up thread's queue, and the stop sequence (class objects revoked, a
// pause of `g_stopPause` ms, the process-wide objects). The loop ends at the
// first WM_QUIT, posted by a stop control of the service manager, by a stop
// signal of a local server or by the idle monitor; a quit posted while
// `StartServer` runs ends the loop as soon as it starts. A start that fails
// (the Java clients cannot be served: a Java VM that server.xml asks for
// cannot be started or published, StartJavaVM.h) skips the loop: the
// reason goes to standard error and to the general log, and the exit code
// is kStartFailedExitCode. The errors of a server.xml that is not well
// formed go to standard error too, with their line and column, and the
// start goes on with what was read.
//
// The process-wide objects (ProcessWide.h) are made during the start, once
// the Java VM runs with its natives and before the server is published to
// Java clients (nothing a client reaches may be missing then), and
// destroyed by the stop sequence in one stated order, never at exit: the
// crawls end first (waiting for their threads at most `kCrawlStopLimit`,
// ICrawler.h; a Java crawl still running then gets errors from its
// natives), then the Java VM's callers are shut out (its natives refuse
// them; those inside, a search held in a search filter among them, are
// waited for at most `kCrawlStopLimit` too), then the collections go (each flushed), with the crawler types and
// the schedules they used, then the parser and search filter libraries; the
// Java VM itself runs on to the end of the process. When a collection cannot
// write the documents it accepted (a full disk), they are lost with the
// process: the general log says which and why, and the exit code is
// kDocumentsNotWrittenExitCode.
//
// The module lock counts what keeps a local server alive (client objects
// and class-object locks take it and release it): when `Unlock` brings it
// back to 0 in a local server, the idle monitor ends the server once
// `g_idleTimeout` ms (com/IdleTimeout.h) pass without new activity. A
// service never ends by idleness.
//
// Process-wide: one instance, `g_serviceModule`. The lock count and the
// flags may be touched from any thread; everything else runs on the threads
// named above.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sync/Event.h"
#include "platform/system/MessageQueue.h"
#include "platform/system/ServiceControl.h"
#include "runtime/Format.h"
#include "runtime/XMLPlatformScope.h"
#include "server/ObjectMap.h"

class CServiceModule {
 public:
  // Names the service, sets the service status to a stopped own-process
  // service that accepts stop, and sets the service flag.
  void Init(std::vector<Toveld::ObjectMapEntry>* objectMap);
  void Start();

  static void _ServiceMain(uint32_t argc, char** argv);
  void ServiceMain(uint32_t argc, char** argv);
  static void _Handler(uint32_t control);
  // Stop: reports STOP_PENDING and posts the quit; pause, continue,
  // interrogate and shutdown: nothing; anything else logs "Bad service
  // request".
  void Handler(uint32_t control);
  void Run();
  // False when the server cannot serve (its start failed; the reason is
  // logged and shown): Run then stops at once and the exit code is
  // kStartFailedExitCode.
  bool StartServer();

  // The module lock. Lock and Unlock return the new count.
  int32_t Lock();
  int32_t Unlock();
  int32_t GetLockCount() const { return lockCount_; }

  // The stop request of SIGTERM and SIGINT: a stop control to the handler
  // of a service, the quit message of a local server.
  void RequestStop();

  // One line (cut to 255 bytes) to the event log as a service, to standard
  // output as a local server.
  template <typename... Args>
  void LogEvent(std::string_view format, const Args&... args) {
    WriteEvent(Toveld::Format(format, args...));
  }
  // "<text>: <the system's message for errno>" to the general log.
  void LogLastError(const std::string& text);

  // Registration (RegisterServerFromCommandLine and the unregistration
  // switch). RegisterServer removes an installed service, writes the
  // application script, removes "LocalService" and, for a service, writes
  // "LocalService" and "ServiceParameters" and installs the service under
  // the account; then registers the object map's classes and the type
  // library. S_OK, or the first failure: E_FAIL when the service could not
  // be removed or installed, the registry's error (as an HRESULT) or the
  // class or type-library registration's HRESULT. The password is never
  // logged nor stored.
  int32_t RegisterServer(bool registerTypeLibrary, bool service, const std::optional<std::string>& account,
                         const std::optional<std::string>& password);
  // Removes the application script's keys, the service, the object map's
  // classes, the type library and the account's stored password. 0, or
  // E_FAIL when the service or the password could not be removed (the
  // rest is removed all the same).
  int32_t UnregisterServer();

  // Installs the service under the account (LocalSystem when none): true
  // when it exists already or was created. An account that cannot run the
  // service is refused: nothing is installed and the result is false.
  // Failures are logged and shown.
  bool Install(const std::optional<std::string>& account, const std::optional<std::string>& password);
  // Stops and deletes the service: true when there is none or it was
  // deleted. Failures are logged and shown.
  bool Uninstall();

  bool IsService() const { return service_; }
  void SetServiceFlag(bool service) { service_ = service; }
  uint32_t GetWin32ExitCode();

 private:
  void WriteEvent(std::string text);
  // Logs "<text>: error <code>" and shows "<text>.  See Toveld.log for more
  // details".
  void ReportInstallFailure(const std::string& text, int32_t code);
  void ReportStatus(uint32_t state);
  void MonitorShutdown(std::shared_ptr<Toveld::Event> shutdownEvent);
  void RegisterClassObjects();
  void RevokeClassObjects();
  // The process-wide objects, from the start (before the publication) to
  // the end of the stop sequence.
  void CreateProcessObjects();
  // Ends every crawl and shuts the VM's callers out.
  void EndCrawlsAndJavaCallers();
  void DestroyProcessObjects();

  std::string serviceName_;
  std::vector<Toveld::ObjectMapEntry>* objectMap_ = nullptr;
  std::mutex statusMutex_;
  Toveld::ServiceStatusHandle statusHandle_ = 0;
  Toveld::ServiceStatus status_;
  std::atomic<bool> service_{false};
  std::atomic<bool> activity_{false};
  std::atomic<int32_t> lockCount_{0};
  std::mutex shutdownEventMutex_;
  std::shared_ptr<Toveld::Event> shutdownEvent_;
  // The start-up thread's message queue; it exists before anything can post.
  Toveld::MessageQueue startupQueue_;
  std::optional<Toveld::XMLPlatformScope> xmlPlatform_;
};

extern CServiceModule g_serviceModule;
// Milliseconds between revoking the class objects and the end of the stop
// sequence.
extern uint32_t g_stopPause;
// The exit code of a server whose start failed.
inline constexpr uint32_t kStartFailedExitCode = 1;
// The exit code of a stop that could not write every collection's accepted
// documents.
inline constexpr uint32_t kDocumentsNotWrittenExitCode = 3;
