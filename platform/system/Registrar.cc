/*
 * Walks script trees recursively and turns them into RegistryKey calls. Each level passes the key
 * it created or opened down as the parent of the next. Key names go through Replace in both
 * directions, so unregistering needs the same replacements to find the same keys. The first
 * failing call ends the walk, and nothing already done is undone.
 */
#include "platform/system/Registrar.h"

namespace Toveld {
namespace {

// Scans from left to right for pairs of '%'. With MODULE standing for /bin/a, "%MODULE% %x"
// becomes "/bin/a %x". Inserted text is not scanned again, and when a name is listed twice the
// last entry wins.
std::string Replace(const std::string& text, const RegistrarReplacements& replacements) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('%', at);
    const size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string name = text.substr(open + 1, close - open - 1);
    const std::string* replacement = nullptr;
    for (const auto& [key, value] : replacements) {
      if (key == name) replacement = &value;
    }
    out.append(text, at, open - at);
    if (replacement != nullptr) {
      out += *replacement;
      at = close + 1;
    } else {
      out += '%';
      // Only the opening '%' is passed over, so the closing one may open the next name:
      // "50%%MODULE%" becomes "50%/bin/a".
      at = open + 1;
    }
  }
  out.append(text, at);
  return out;
}

int32_t RegisterKey(const RegistryKey& parent, const RegistrarKey& script, const RegistrarReplacements& replacements) {
  const std::string name = Replace(script.name, replacements);
  if (script.kind == RegistrarKeyKind::kForceRemove) {
    // Works on a copy of the handle, because `parent` is const and DeleteTree changes the
    // registry.
    const int32_t removed = RegistryKey(parent).DeleteTree(name);
    if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) return removed;
  }
  RegistryKey key;
  if (const int32_t created = key.Create(parent, name); created != ERROR_SUCCESS) return created;
  for (const RegistrarValue& value : script.values) {
    const int32_t set = key.SetString(Replace(value.name, replacements), Replace(value.text, replacements));
    if (set != ERROR_SUCCESS) return set;
  }
  for (const RegistrarKey& sub : script.subKeys) {
    if (const int32_t registered = RegisterKey(key, sub, replacements); registered != ERROR_SUCCESS) return registered;
  }
  return ERROR_SUCCESS;
}

int32_t UnregisterKey(const RegistryKey& parent, const RegistrarKey& script, const RegistrarReplacements& replacements) {
  const std::string name = Replace(script.name, replacements);
  RegistryKey key;
  const int32_t opened = key.Open(parent, name, kKeyAllAccess);
  if (opened == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (opened != ERROR_SUCCESS) return opened;
  RegistryKey writable(parent);
  if (script.kind == RegistrarKeyKind::kForceRemove) return writable.DeleteTree(name);
  // Sub-keys go first, since DeleteKey refuses a key that still has some.
  for (const RegistrarKey& sub : script.subKeys) {
    if (const int32_t removed = UnregisterKey(key, sub, replacements); removed != ERROR_SUCCESS) return removed;
  }
  if (script.kind == RegistrarKeyKind::kNoRemove) return ERROR_SUCCESS;
  std::vector<std::string> left;
  if (const int32_t listed = key.GetSubKeyNames(left); listed != ERROR_SUCCESS) return listed;
  // A sub-key still there, such as a kNoRemove one, keeps this key, and that counts as success.
  return left.empty() ? writable.DeleteKey(name) : ERROR_SUCCESS;
}

}  // namespace

int32_t RegisterScript(const RegistryKey& root, const std::vector<RegistrarKey>& script,
                       const RegistrarReplacements& replacements) {
  for (const RegistrarKey& key : script) {
    if (const int32_t registered = RegisterKey(root, key, replacements); registered != ERROR_SUCCESS) return registered;
  }
  return ERROR_SUCCESS;
}

int32_t UnregisterScript(const RegistryKey& root, const std::vector<RegistrarKey>& script,
                         const RegistrarReplacements& replacements) {
  for (const RegistrarKey& key : script) {
    if (const int32_t removed = UnregisterKey(root, key, replacements); removed != ERROR_SUCCESS) return removed;
  }
  return ERROR_SUCCESS;
}

}  // namespace Toveld
