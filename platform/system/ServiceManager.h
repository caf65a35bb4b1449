// ServiceManager: the service control manager's database of installed
// services (OpenSCManager, CreateService, OpenService, ControlService,
// DeleteService) on Linux, where systemd runs services.
//
// The database is the registry-format file "services.dat" (RegistryFile.h)
// in the manager's folder, one key per service under
// "HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services" with the values
// "DisplayName", "Type", "Start", "ErrorControl", "ImagePath",
// "DependOnService", "ObjectName" (the account) and, while the service
// runs, "ProcessId". Beside it each service has a systemd unit,
// "<unit name>.service", for the administrator to install: it runs the
// program of ImagePath as the account (no User= line for LocalSystem, which
// is root). A password is never kept anywhere: systemd needs none to run a
// service as a user.
//
// Thread- and process-safety: as RegistryFile; the unit of a service is
// written by whoever creates the service.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Toveld {

inline constexpr uint32_t SERVICE_AUTO_START = 2;
inline constexpr uint32_t SERVICE_ERROR_NORMAL = 1;

inline constexpr int32_t ERROR_INVALID_SERVICE_ACCOUNT = 1057;
inline constexpr int32_t ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr int32_t ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr int32_t ERROR_SERVICE_EXISTS = 1073;

// The account of a service that names none: root.
inline constexpr char kLocalSystem[] = "LocalSystem";

struct ServiceConfig {
  std::string name;
  std::string displayName;
  uint32_t type = 0;
  uint32_t startType = 0;
  uint32_t errorControl = 0;
  std::string binaryPath;  // the command line: the program path in double quotes
  std::vector<std::string> dependencies;
  std::string account = kLocalSystem;
};

class ServiceManager {
 public:
  // The manager whose database and units lie in `folder`.
  explicit ServiceManager(std::string folder);

  // Opening the manager with full access: 0, or ERROR_ACCESS_DENIED when the
  // folder cannot be written.
  int32_t Open() const;
  // 0 and the service's configuration; ERROR_SERVICE_DOES_NOT_EXIST.
  int32_t Query(const std::string& name, ServiceConfig& config) const;
  // Installs the service and writes its unit. ERROR_SERVICE_EXISTS;
  // ERROR_INVALID_SERVICE_ACCOUNT when the account is neither LocalSystem
  // nor a user of the machine; ERROR_ACCESS_DENIED when a file cannot be
  // written. Nothing is installed on failure.
  int32_t Create(const ServiceConfig& config);
  // The running service records its process, so that a stop control can
  // reach it. 0 or ERROR_SERVICE_DOES_NOT_EXIST.
  int32_t SetProcess(const std::string& name, pid_t pid);
  // The stop control: SIGTERM to the recorded process when it still runs
  // the service's program; the answer is not awaited. 0, or
  // ERROR_SERVICE_NOT_ACTIVE when no such process runs,
  // ERROR_SERVICE_DOES_NOT_EXIST.
  int32_t Stop(const std::string& name);
  // Removes the service and its unit. 0 or ERROR_SERVICE_DOES_NOT_EXIST.
  int32_t Delete(const std::string& name);

  // The file of the service's systemd unit: the name with every character
  // other than letters, digits, ':', '_', '.' and '-' made a '-'.
  std::string UnitPath(const std::string& name) const;

 private:
  std::string folder_;
};

}  // namespace Toveld
