// RegistryKey: an open key of the registry stand-in, with the Win32 key
// operations the server uses (RegOpenKeyEx, RegCreateKeyEx, RegQueryValueEx,
// RegSetValueEx, RegDeleteValue, RegDeleteKey, RegDeleteTree and the
// enumerations).
//
// Every operation answers with a Win32 result code (RegistryResults.h) and
// reads or rewrites the registry file (RegistryFile.h) at once: there is no
// cache, so keys opened by two processes see each other's changes. A key
// whose access lacks reading refuses queries, one whose access lacks writing
// refuses changes (ERROR_ACCESS_DENIED). A key deleted while open answers
// ERROR_FILE_NOT_FOUND. Sub-key paths may hold several levels separated by
// '\'.
//
// Thread-safety: a key object is used by one thread at a time; different
// objects may work on the same file from any thread or process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/RegistryFile.h"

namespace Toveld {

enum RegistryAccess : uint32_t {
  kKeyRead = 1,      // KEY_READ
  kKeyWrite = 2,     // KEY_WRITE
  kKeyAllAccess = 3  // KEY_ALL_ACCESS
};

class RegistryKey {
 public:
  RegistryKey() = default;  // closed

  // The root key `rootName` (as "HKEY_CLASSES_ROOT") of the registry kept in
  // `file`, open for reading and writing.
  static RegistryKey Root(const RegistryFile& file, std::string rootName);

  // Opens the existing key `subKey` of `parent` ("" opens `parent` again).
  // ERROR_FILE_NOT_FOUND when it does not exist; this key stays closed on
  // failure.
  int32_t Open(const RegistryKey& parent, std::string_view subKey, uint32_t access);
  // Opens `subKey` of `parent` with full access, creating it and every
  // missing key above it.
  int32_t Create(const RegistryKey& parent, std::string_view subKey);
  void Close() { path_.clear(); }
  bool IsOpen() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // Copies the value's type and bytes. `type` and `data` may be null; with
  // `data` null only the size is stored. `*size` holds the buffer's size on
  // entry and the value's size on return; ERROR_MORE_DATA (nothing copied)
  // when the buffer is smaller.
  int32_t QueryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const;
  // Stores the bytes as they are; the name "" is the key's default value.
  int32_t SetValue(std::string_view name, uint32_t type, std::string_view data);
  // REG_SZ: the text and a terminating 0.
  int32_t SetString(std::string_view name, std::string_view text);
  // REG_MULTI_SZ: each text with its 0, and a final 0.
  int32_t SetMultiString(std::string_view name, const std::vector<std::string>& texts);
  // REG_DWORD: four bytes, least significant first.
  int32_t SetNumber(std::string_view name, uint32_t number);
  // ERROR_FILE_NOT_FOUND when the key has no such value.
  int32_t DeleteValue(std::string_view name);

  // Deletes `subKey`, which must have no sub-keys of its own
  // (ERROR_ACCESS_DENIED otherwise), with its values.
  int32_t DeleteKey(std::string_view subKey);
  // Deletes `subKey` with everything below it.
  int32_t DeleteTree(std::string_view subKey);

  // The names of the key's direct sub-keys, in ASCII-case-insensitive order.
  int32_t GetSubKeyNames(std::vector<std::string>& names) const;
  // The key's values, in the order they were first set.
  int32_t GetValues(std::vector<RegistryValue>& values) const;

 private:
  RegistryKey(RegistryFile file, std::string path, uint32_t access)
      : file_(std::move(file)), path_(std::move(path)), access_(access) {}

  bool IsRoot() const { return path_.find('\\') == std::string::npos; }
  std::string ChildPath(std::string_view subKey) const;
  // The key's own record in `tree`; null when it has been deleted. A root
  // key is made on demand.
  RegistryKeyData* Find(RegistryTree& tree) const;

  RegistryFile file_{""};
  std::string path_;
  uint32_t access_ = 0;
};

}  // namespace Toveld
