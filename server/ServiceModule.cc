#include "server/ServiceModule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "collections/CollectionManager.h"
#include "collections/filters/DotNetSearchFilter.h"
#include "collections/filters/SearchFilters.h"
#include "crawlers/CrawlerManager.h"
#include "crawlers/base/RunningCrawls.h"
#include "crawlers/schedule/Scheduler.h"
#include "parsers/DocParser.h"
#include "platform/com/ModuleLock.h"
#include "platform/system/EventLog.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FileSystem.h"
#include "runtime/Log.h"
#include "runtime/ServerDirectories.h"
#include "runtime/Utf8.h"
#include "runtime/java/JavaNativeGate.h"
#include "server/ServerConfig.h"
#include "server/ServerRegistry.h"
#include "server/StartJavaVM.h"
#include "server/StopSignals.h"
#include "server/com/IdleTimeout.h"
#include "server/typelib/ServerIdentity.h"
#include "server/typelib/ToveldLib.h"
#include "server/typelib/TypeLibraryRegistration.h"

using namespace Toveld;

CServiceModule g_serviceModule;
uint32_t g_stopPause = 1000;

namespace {

constexpr size_t kMaxEventText = 255;

void OnStopSignal() { g_serviceModule.RequestStop(); }

// A line about the start for the person who started the server: standard
// error (the journal of a service that systemd runs).
void PrintStartMessage(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// A start that fails says why, on standard error and in the general log.
void ReportStartFailure(const std::string& cause) {
  OutputToGeneralLog("%s", cause);
  PrintStartMessage(cause);
}

// Creates the folder when it is missing; a failure is logged.
void CreateFolder(const WString& folder) {
  const std::string path = NativePath(folder);
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    g_serviceModule.LogLastError(Format("Can't create the folder %s", path));
  }
}

}  // namespace

void CServiceModule::Init(std::vector<ObjectMapEntry>* objectMap) {
  // The objects and class objects of the COM runtime take the module lock
  // through the platform's interface; it is this module's count.
  static const ModuleLockHooks hooks{[] { return g_serviceModule.Lock(); }, [] { return g_serviceModule.Unlock(); },
                                     [] { return g_serviceModule.GetLockCount(); }};
  SetModuleLockHooks(&hooks);
  objectMap_ = objectMap;
  serviceName_ = kServiceName;
  {
    std::lock_guard lock(statusMutex_);
    statusHandle_ = 0;
    status_ = ServiceStatus{};
    status_.serviceType = SERVICE_WIN32_OWN_PROCESS;
    status_.currentState = SERVICE_STOPPED;
    status_.controlsAccepted = SERVICE_ACCEPT_STOP;
  }
  service_ = true;
}

void CServiceModule::Start() {
  const ServiceTableEntry table[] = {{serviceName_.c_str(), _ServiceMain}, {nullptr, nullptr}};
  if (service_ && !StartServiceCtrlDispatcher(table)) service_ = false;
  if (service_) return;
  Run();
  // A service says so from its service main; a console reader is told the
  // same once everything is written and the process may end.
  LogEvent("Service stopped");
}

void CServiceModule::_ServiceMain(uint32_t argc, char** argv) { g_serviceModule.ServiceMain(argc, argv); }

void CServiceModule::ServiceMain(uint32_t, char**) {
  {
    std::lock_guard lock(statusMutex_);
    status_.currentState = SERVICE_START_PENDING;
    statusHandle_ = RegisterServiceCtrlHandler(serviceName_.c_str(), _Handler);
  }
  if (statusHandle_ == 0) {
    LogEvent("Handler not installed");
    return;
  }
  // Where a stop control of the service manager finds the service.
  InstalledServices().SetProcess(serviceName_, ::getpid());
  ReportStatus(SERVICE_START_PENDING);
  {
    std::lock_guard lock(statusMutex_);
    status_.win32ExitCode = 0;
    status_.checkPoint = 0;
    status_.waitHint = 0;
  }
  Run();
  ReportStatus(SERVICE_STOPPED);
  LogEvent("Service stopped");
}

void CServiceModule::_Handler(uint32_t control) { g_serviceModule.Handler(control); }

void CServiceModule::Handler(uint32_t control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      ReportStatus(SERVICE_STOP_PENDING);
      startupQueue_.Post(WM_QUIT);
      break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_INTERROGATE:
    case SERVICE_CONTROL_SHUTDOWN:
      break;
    default:
      LogEvent("Bad service request");
  }
}

void CServiceModule::RequestStop() {
  if (service_ && SendServiceControl(SERVICE_CONTROL_STOP)) return;
  startupQueue_.Post(WM_QUIT);
}

void CServiceModule::Run() {
  // The stop signals are taken from here on: the mode is decided and the
  // quit message has a queue to go to.
  StartStopSignalWaiter(OnStopSignal);
  auto shutdownEvent = std::make_shared<Event>(EventReset::Auto);
  {
    std::lock_guard lock(shutdownEventMutex_);
    shutdownEvent_ = shutdownEvent;
  }
  std::thread([this, shutdownEvent] { MonitorShutdown(shutdownEvent); }).detach();
  // Record arrays need the records of the registered type library.
  LoadRegisteredRecords(ToveldLibrary(), ClassesRoot());
  RegisterClassObjects();
  LogEvent("Service started");
  if (service_) ReportStatus(SERVICE_RUNNING);
  if (!xmlPlatform_) xmlPlatform_.emplace();  // kept for the process's life
  if (StartServer()) {
    uint32_t message = 0;
    while (startupQueue_.Get(message)) {
      // No windows: other messages have nobody to go to.
    }
  } else {
    std::lock_guard lock(statusMutex_);
    status_.win32ExitCode = kStartFailedExitCode;
  }
  EndCrawlsAndJavaCallers();
  RevokeClassObjects();
  std::this_thread::sleep_for(std::chrono::milliseconds(g_stopPause));
  DestroyProcessObjects();
}

bool CServiceModule::StartServer() {
  const ServerDirectories& folders = ServerDirectories::Instance();
  CreateFolder(folders.GetLogsDir());
  CreateFolder(folders.GetCollectionsDir());
  CreateFolder(folders.GetTempDir());

  // The banner opens this start's lines, server.xml's errors among them.
  OutputToGeneralLog("***************** Brevora Server Starting *****************");
  const ServerConfig config;
  for (const std::string& error : config.GetReadErrors()) PrintStartMessage(error);
  g_idleTimeout = static_cast<uint32_t>(config.GetIdleTimeout());
  const JavaVMStart java = StartJavaVM(config);
  if (java.failure) {
    ReportStartFailure(*java.failure);
    return false;
  }
  if (config.UseDotNet()) {
    DotNetSearchFilter::SetRuntime(config.GetCLRVersion(), config.GetCLRBuildFlavor(),
                                   static_cast<uint32_t>(config.GetCLRFlags()));
  }
  // Between the two: the Java crawler types and filters are tried in the
  // VM, and a client that arrives the moment the registry is bound finds
  // the collections open with every crawler type registered.
  CreateProcessObjects();
  if (!java.serverClassesBound) return true;
  if (const std::optional<std::string> failure = PublishJavaInterfaces(config)) {
    ReportStartFailure(*failure);
    return false;
  }
  return true;
}

void CServiceModule::MonitorShutdown(std::shared_ptr<Event> shutdownEvent) {
  for (;;) {
    shutdownEvent->Wait(kInfinite);
    do {
      activity_ = false;
    } while (shutdownEvent->Wait(g_idleTimeout));
    if (!activity_ && lockCount_ == 0) break;
  }
  startupQueue_.Post(WM_QUIT);
}

int32_t CServiceModule::Lock() { return ++lockCount_; }

int32_t CServiceModule::Unlock() {
  const int32_t count = --lockCount_;
  if (count == 0 && !service_) {
    activity_ = true;
    std::lock_guard lock(shutdownEventMutex_);
    if (shutdownEvent_) shutdownEvent_->Set();
  }
  return count;
}

void CServiceModule::WriteEvent(std::string text) {
  if (text.size() > kMaxEventText) text.resize(kMaxEventText);
  if (service_) {
    ReportInformationEvent(serviceName_, text);
  } else {
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void CServiceModule::LogLastError(const std::string& text) {
  const int error = errno;
  char buffer[256] = {};
  // The GNU strerror_r returns its message, which need not be `buffer`.
  const char* message = strerror_r(error, buffer, sizeof buffer);
  OutputToGeneralLog("%s: %ls", text, UTF8ToWide(std::string(message)));
}

void CServiceModule::ReportStatus(uint32_t state) {
  std::lock_guard lock(statusMutex_);
  status_.currentState = state;
  SetServiceStatus(statusHandle_, status_);
}

uint32_t CServiceModule::GetWin32ExitCode() {
  std::lock_guard lock(statusMutex_);
  return status_.win32ExitCode;
}

void CServiceModule::RegisterClassObjects() {
  for (ObjectMapEntry& entry : *objectMap_) {
    if (entry.registerClassObject != nullptr) entry.registerClassObject(&entry.cookie);
  }
}

void CServiceModule::RevokeClassObjects() {
  for (ObjectMapEntry& entry : *objectMap_) {
    if (entry.cookie != 0) entry.revokeClassObject(entry.cookie);
    entry.cookie = 0;
  }
}

void CServiceModule::CreateProcessObjects() {
  try {
    // What the collections use comes first: the crawler types are
    // registered before any collection loads its crawlers.
    DocParser::Instance();
    SearchFilters::Instance();
    Scheduler::Instance();
    CrawlerManager::Instance();
    CollectionManager::Instance();
  } catch (...) {
    // The server runs on; the first caller that needs the object tries
    // again and gets the error.
    LogDroppedException("Creating the process-wide objects");
  }
}

void CServiceModule::EndCrawlsAndJavaCallers() {
  if (!EndRunningCrawls(kCrawlStopLimit)) {
    OutputToGeneralLog("Crawls still run %d seconds after the stop request; the server stops them as it goes",
                       static_cast<int>(kCrawlStopLimit.count()));
  }
  // The VM outlives what follows: its threads get an error from now on. A
  // search held in a search filter's Java code is waited for as a crawl is.
  if (!CloseJavaNatives(ServerRuntimeError(kErrorServerStopping), kCrawlStopLimit)) {
    OutputToGeneralLog("Java calls (searches among them) still run %d seconds after the stop refused new ones; the "
                       "server stops without them, and each ends with an error when it comes back",
                       static_cast<int>(kCrawlStopLimit.count()));
  }
}

void CServiceModule::DestroyProcessObjects() {
  // What the collections accepted is written first, so that a stop that
  // cannot write it says so in its exit code. The manager's destruction
  // flushes again; the crawlers go with their collections and remove their
  // schedules.
  if (CollectionManagerImpl* collections = CollectionManager::Peek();
      collections != nullptr && !collections->WriteAcceptedDocuments()) {
    std::lock_guard lock(statusMutex_);
    if (status_.win32ExitCode == 0) status_.win32ExitCode = kDocumentsNotWrittenExitCode;
  }
  CollectionManager::Destroy();
  CrawlerManager::Destroy();
  Scheduler::Destroy();
  SearchFilters::Destroy();
  DocParser::Destroy();
}
