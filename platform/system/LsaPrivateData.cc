/*
 * Turns a secret into bytes, protects them and hands the blob to WriteFileDurably; deleting
 * unlinks the same path. Both entry points check the key first, because it becomes a file name
 * inside the folder.
 */
#include "platform/system/LsaPrivateData.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/system/DurableFile.h"
#include "platform/system/RegistryResults.h"

namespace Toveld {
namespace {

// Refusing '/', "." and ".." keeps the key a single name directly in the folder.
bool IsSafeKey(const std::string& key) {
  if (key.empty() || key == "." || key == "..") return false;
  for (const char c : key) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string PathOf(const std::string& folder, const std::string& key) {
  return folder.empty() || folder.back() == '/' ? folder + key : folder + "/" + key;
}

}  // namespace

int32_t StorePrivateData(const std::string& folder, const std::string& key, std::u16string_view data,
                         const DataProtection& protection) {
  if (!IsSafeKey(key)) return ERROR_INVALID_PARAMETER;
  std::string bytes;
  // One more unit for the terminator: three units reserve 8 bytes.
  bytes.reserve((data.size() + 1) * 2);
  for (const char16_t unit : data) {
    // Low byte first, whatever the host's byte order: 0x20AC becomes AC 20.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  bytes.append(2, '\0');
  const std::optional<std::string> blob = protection.Protect(bytes);
  if (!blob) return ERROR_ACCESS_DENIED;
  return WriteFileDurably(PathOf(folder, key), *blob, 0600) ? 0 : ERROR_ACCESS_DENIED;
}

int32_t DeletePrivateData(const std::string& folder, const std::string& key) {
  if (!IsSafeKey(key)) return ERROR_INVALID_PARAMETER;
  return ::unlink(PathOf(folder, key).c_str()) == 0 || errno == ENOENT ? 0 : ERROR_ACCESS_DENIED;
}

}  // namespace Toveld
