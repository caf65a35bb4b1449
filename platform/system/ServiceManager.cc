/*
 * Records services as registry keys in one folder and writes a systemd unit file beside them for
 * each. Query, SetProcess, Stop and Delete first open the service's key and report a missing
 * service when that fails, while Create refuses a key that opens. The object holds only the
 * folder, so each of these calls goes back to the registry file. Create must precede SetProcess,
 * and Stop finds a process only after SetProcess has recorded one.
 */
#include "platform/system/ServiceManager.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/system/AccountRights.h"
#include "platform/system/DurableFile.h"
#include "platform/system/RegistryKey.h"

namespace Toveld {
namespace {

constexpr char kServicesKey[] = "SYSTEM\\CurrentControlSet\\Services";

RegistryKey Database(const std::string& folder) {
  return RegistryKey::Root(RegistryFile(folder + "services.dat"), "HKEY_LOCAL_MACHINE");
}

std::string ServiceKey(const std::string& name) { return std::string(kServicesKey) + "\\" + name; }

// The stored size counts the terminating 0, so "abc" is read with size 4 and returned as 3
// characters. A missing value, or one larger than the buffer, reads as an empty text.
std::string ReadString(const RegistryKey& key, const char* name) {
  char buffer[4096];
  uint32_t size = sizeof buffer;
  if (key.QueryValue(name, nullptr, buffer, &size) != ERROR_SUCCESS || size == 0) return {};
  return std::string(buffer, size - 1);
}

// Joins the bytes least significant first: 10 27 00 00 (hex) gives 0x2710, or 10000. The top byte
// is widened to unsigned before its shift, since 0x80 or more would not fit a signed int there. A
// missing value or one of another size reads as 0.
uint32_t ReadNumber(const RegistryKey& key, const char* name) {
  uint8_t bytes[4] = {};
  uint32_t size = sizeof bytes;
  if (key.QueryValue(name, nullptr, bytes, &size) != ERROR_SUCCESS || size != 4) return 0;
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::vector<std::string> ReadMultiString(const RegistryKey& key, const char* name) {
  char buffer[4096];
  uint32_t size = sizeof buffer;
  std::vector<std::string> texts;
  if (key.QueryValue(name, nullptr, buffer, &size) != ERROR_SUCCESS) return texts;
  // Each step passes one text and its 0, and an empty text ends the list. The six bytes of "ab",
  // 0, "c", 0, 0 are read at positions 0 and 3, and the loop stops at 5.
  for (size_t at = 0; at < size && buffer[at] != '\0';) {
    const std::string text(buffer + at);
    texts.push_back(text);
    at += text.size() + 1;
  }
  return texts;
}

// A text inside a double-quoted word of a unit file: '\' and '"' escaped,
// '%' doubled so that no specifier expands, line breaks as C escapes.
std::string QuotedForUnit(const std::string& text) {
  // For example, 50% "a" becomes "50%% \"a\"", outer quotes included.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '%') {
      out += "%%";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The program of a command line: the first word, without its quotes.
std::string ProgramOf(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    const size_t close = commandLine.find('"', 1);
    // For "/opt/a b/srv" -x the closing quote is at 13, so 12 characters from position 1 are taken
    // and the space in the path survives. Without a closing quote the rest of the line is the
    // program.
    return commandLine.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return commandLine.substr(0, commandLine.find(' '));
}

// With Type=notify systemd counts the unit as started only when the process sends READY=1, which
// SetServiceStatus does for SERVICE_RUNNING. WantedBy is written for automatic start alone, as it
// is what enabling the unit links to.
std::string UnitText(const ServiceConfig& config) {
  std::string text = "[Unit]\nDescription=" + QuotedForUnit(config.displayName) + "\nAfter=network.target\n\n";
  text += "[Service]\nType=notify\nExecStart=" + QuotedForUnit(ProgramOf(config.binaryPath)) + "\n";
  if (config.account != kLocalSystem) text += "User=" + config.account + "\n";
  text += "\n[Install]\n";
  if (config.startType == SERVICE_AUTO_START) text += "WantedBy=multi-user.target\n";
  return text;
}

// The program that process `pid` runs; empty when it does not run.
std::string ProgramOfProcess(pid_t pid) {
  char path[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  // readlink adds no terminating 0, so the text is built from the returned length. A link that
  // cannot be read also gives an empty program.
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

}  // namespace

ServiceManager::ServiceManager(std::string folder) : folder_(std::move(folder)) {
  // File names are appended directly to the folder, hence the slash. An empty folder stays empty
  // and gives relative paths, not paths under the root directory.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

int32_t ServiceManager::Open() const {
  // Adding a file to a directory needs both write and search permission.
  return ::access(folder_.c_str(), W_OK | X_OK) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

int32_t ServiceManager::Query(const std::string& name, ServiceConfig& config) const {
  RegistryKey key;
  if (key.Open(Database(folder_), ServiceKey(name), kKeyRead) != ERROR_SUCCESS) return ERROR_SERVICE_DOES_NOT_EXIST;
  config.name = name;
  config.displayName = ReadString(key, "DisplayName");
  config.type = ReadNumber(key, "Type");
  config.startType = ReadNumber(key, "Start");
  config.errorControl = ReadNumber(key, "ErrorControl");
  config.binaryPath = ReadString(key, "ImagePath");
  config.dependencies = ReadMultiString(key, "DependOnService");
  config.account = ReadString(key, "ObjectName");
  return ERROR_SUCCESS;
}

int32_t ServiceManager::Create(const ServiceConfig& config) {
  if (config.account != kLocalSystem) {
    uid_t uid = 0;
    // Only the lookup's success matters here; the uid itself is not used.
    if (GetAccountSid(config.account, uid) != 0) return ERROR_INVALID_SERVICE_ACCOUNT;
  }
  if (Open() != ERROR_SUCCESS) return ERROR_ACCESS_DENIED;
  const RegistryKey database = Database(folder_);
  RegistryKey key;
  // Must come before the unit is written, or a repeated Create would overwrite the unit of the
  // installed service.
  if (key.Open(database, ServiceKey(config.name), kKeyRead) == ERROR_SUCCESS) return ERROR_SERVICE_EXISTS;
  if (!WriteFileDurably(UnitPath(config.name), UnitText(config), 0644)) return ERROR_ACCESS_DENIED;
  // The chain stops at the first failure and can leave a key with some of its values, so the
  // branch below removes the whole key as well as the unit.
  const bool recorded = key.Create(database, ServiceKey(config.name)) == ERROR_SUCCESS &&
                        key.SetString("DisplayName", config.displayName) == ERROR_SUCCESS &&
                        key.SetNumber("Type", config.type) == ERROR_SUCCESS &&
                        key.SetNumber("Start", config.startType) == ERROR_SUCCESS &&
                        key.SetNumber("ErrorControl", config.errorControl) == ERROR_SUCCESS &&
                        key.SetString("ImagePath", config.binaryPath) == ERROR_SUCCESS &&
                        key.SetMultiString("DependOnService", config.dependencies) == ERROR_SUCCESS &&
                        key.SetString("ObjectName", config.account) == ERROR_SUCCESS;
  if (!recorded) {
    // DeleteTree is not const, so it is called on a copy of the const root key.
    RegistryKey(database).DeleteTree(ServiceKey(config.name));
    ::unlink(UnitPath(config.name).c_str());
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_SUCCESS;
}

int32_t ServiceManager::SetProcess(const std::string& name, pid_t pid) {
  RegistryKey key;
  if (key.Open(Database(folder_), ServiceKey(name), kKeyAllAccess) != ERROR_SUCCESS) {
    return ERROR_SERVICE_DOES_NOT_EXIST;
  }
  return key.SetNumber("ProcessId", static_cast<uint32_t>(pid));
}

int32_t ServiceManager::Stop(const std::string& name) {
  RegistryKey key;
  if (key.Open(Database(folder_), ServiceKey(name), kKeyRead) != ERROR_SUCCESS) return ERROR_SERVICE_DOES_NOT_EXIST;
  // A service that never recorded a process reads as 0. The test below must refuse 0 and negative
  // numbers, because kill would take them as process groups or, for -1, as every process it may
  // signal.
  const auto pid = static_cast<pid_t>(ReadNumber(key, "ProcessId"));
  // A recorded process that has ended may have left its number to another
  // program, which must never get the signal.
  if (pid <= 0 || ProgramOfProcess(pid) != ProgramOf(ReadString(key, "ImagePath"))) return ERROR_SERVICE_NOT_ACTIVE;
  return ::kill(pid, SIGTERM) == 0 ? ERROR_SUCCESS : ERROR_SERVICE_NOT_ACTIVE;
}

int32_t ServiceManager::Delete(const std::string& name) {
  RegistryKey database = Database(folder_);
  RegistryKey key;
  if (key.Open(database, ServiceKey(name), kKeyRead) != ERROR_SUCCESS) return ERROR_SERVICE_DOES_NOT_EXIST;
  if (const int32_t deleted = database.DeleteTree(ServiceKey(name)); deleted != ERROR_SUCCESS) return deleted;
  // A unit that is already gone counts as removed.
  if (::unlink(UnitPath(name).c_str()) != 0 && errno != ENOENT) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

std::string ServiceManager::UnitPath(const std::string& name) const {
  std::string unit = name;
  // Works byte by byte, so a two-byte UTF-8 letter becomes "--", and "My Service (x64)" becomes
  // "My-Service--x64-". A '/' is replaced too, which keeps the unit directly in the folder.
  for (char& c : unit) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
                      c == '_' || c == '.' || c == '-';
    if (!kept) c = '-';
  }
  return folder_ + unit + ".service";
}

}  // namespace Toveld
