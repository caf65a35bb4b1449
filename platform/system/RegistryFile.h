// RegistryFile: the file that stands in for the machine's registry, and the
// key tree it holds.
//
// Every key is named by its full path from a root key
// ("HKEY_CLASSES_ROOT\AppID\{...}"), compared without regard to ASCII case
// and stored with the spelling of its creation. A value is its name ("" the
// default value), its Win32 type and its raw bytes, as RegSetValueEx stores
// them. Root keys always exist, stored or not.
//
// The file is text, one record a line, fields separated by tabs, every byte
// below 0x20, 0x7F and '%' written as "%XX":
//   "Toveld registry 1"                 the first line
//   "K" <key path>                      a key
//   "V" <name> <type, decimal> <data>   a value of the key above it
// A missing file is an empty registry.
//
// Thread- and process-safety: readers take a shared `flock` on "<file>.lock",
// writers an exclusive one around read, change and replace; the file is
// replaced durably (a synced temporary renamed over it, the folder synced),
// so a crash leaves the old or the new registry, never a mix.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/RegistryResults.h"

namespace Toveld {

struct RegistryValue {
  std::string name;
  uint32_t type = REG_SZ;
  std::string data;  // the raw bytes, terminators included
};

struct RegistryKeyData {
  std::string path;                   // as created
  std::vector<RegistryValue> values;  // in the order they were first set
};

// Keys by their ASCII-lower-cased path.
using RegistryTree = std::map<std::string, RegistryKeyData>;

// The lookup form of a key path.
std::string RegistryKeyId(std::string_view path);

class RegistryFile {
 public:
  explicit RegistryFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // Fills `tree` from the file. ERROR_SUCCESS; ERROR_BADDB when the file is
  // not a registry file; ERROR_ACCESS_DENIED when it cannot be read.
  int32_t Read(RegistryTree& tree) const;

  // Why this process cannot read or replace the file: what it cannot use
  // (the registry file, the lock file beside it, or the folder the
  // replacement is written in), its path and the errno. An empty path when
  // nothing stands in the way now.
  struct AccessFailure {
    enum class Part { kFile, kLock, kFolder };
    Part part = Part::kFile;
    std::string path;
    int error = 0;
  };
  // Why Read gives ERROR_ACCESS_DENIED: the lock file, then the registry
  // file, cannot be opened or read.
  AccessFailure FindReadFailure() const;
  // Why Update gives ERROR_ACCESS_DENIED: the lock file cannot be opened,
  // or no file can be made in the folder (tried with a temporary file,
  // removed again).
  AccessFailure FindWriteFailure() const;

  // Reads the tree, lets `change` edit it and, when `change` returns
  // ERROR_SUCCESS, replaces the file with the edited tree, all under the
  // exclusive lock. Returns what `change` returned, or the error of the
  // read (nothing is written then) or of the replacement (the old file
  // stays; ERROR_ACCESS_DENIED).
  int32_t Update(const std::function<int32_t(RegistryTree&)>& change);

 private:
  AccessFailure FindLockFailure() const;

  std::string path_;
};

}  // namespace Toveld
