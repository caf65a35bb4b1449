/*
 * Offers Win32-style key handles over a RegistryFile. A handle works from a file, a path and
 * access bits: queries read the file into a fresh tree, and changes run as callbacks inside
 * RegistryFile::Update, so one handle sees at its next call what another has changed. Find leads
 * from the handle's path to its entry in the loaded tree. The methods check that the handle is
 * open and has the access before they touch the file, and an error returned from a callback keeps
 * Update from writing.
 */
#include "platform/system/RegistryKey.h"

#include <cstring>

namespace Toveld {
namespace {

// The backslash test keeps siblings apart: "a\bc" starts with "a\b" but is not below it, while
// "a\b\c" is. Both ids must already be lower-cased.
bool IsBelow(const std::string& id, const std::string& ancestorId) {
  return id.size() > ancestorId.size() && id.compare(0, ancestorId.size(), ancestorId) == 0 &&
         id[ancestorId.size()] == '\\';
}

// Names match without regard to ASCII case, and end() means there is no such value. The iterator
// holds only until the key's values change.
std::vector<RegistryValue>::iterator FindValue(RegistryKeyData& key, std::string_view name) {
  const std::string id = RegistryKeyId(name);
  for (auto it = key.values.begin(); it != key.values.end(); ++it) {
    if (RegistryKeyId(it->name) == id) return it;
  }
  return key.values.end();
}

}  // namespace

RegistryKey RegistryKey::Root(const RegistryFile& file, std::string rootName) {
  return RegistryKey(file, std::move(rootName), kKeyAllAccess);
}

// An empty `subKey` means the key itself; Open and Create accept that, while DeleteKey and
// DeleteTree refuse it.
std::string RegistryKey::ChildPath(std::string_view subKey) const {
  return subKey.empty() ? path_ : path_ + "\\" + std::string(subKey);
}

// Null when the key is gone. A root without a record is added on the spot: in a query that touches
// only the local tree, in an Update it is stored along with the change.
RegistryKeyData* RegistryKey::Find(RegistryTree& tree) const {
  const std::string id = RegistryKeyId(path_);
  auto it = tree.find(id);
  if (it != tree.end()) return &it->second;
  if (!IsRoot()) return nullptr;
  RegistryKeyData& root = tree[id];
  root.path = path_;
  return &root;
}

// `parent` must be another handle, since this one's path is cleared before the parent is looked
// at.
int32_t RegistryKey::Open(const RegistryKey& parent, std::string_view subKey, uint32_t access) {
  path_.clear();
  if (!parent.IsOpen()) return ERROR_FILE_NOT_FOUND;
  RegistryTree tree;
  if (const int32_t read = parent.file_.Read(tree); read != ERROR_SUCCESS) return read;
  const std::string path = parent.ChildPath(subKey);
  // A root opened through an empty `subKey` needs no record in the file.
  const bool exists = tree.count(RegistryKeyId(path)) != 0 || (subKey.empty() && parent.IsRoot());
  if (!exists) return ERROR_FILE_NOT_FOUND;
  auto found = tree.find(RegistryKeyId(path));
  *this = RegistryKey(parent.file_, found != tree.end() ? found->second.path : path, access);
  return ERROR_SUCCESS;
}

int32_t RegistryKey::Create(const RegistryKey& parent, std::string_view subKey) {
  path_.clear();
  if (!parent.IsOpen()) return ERROR_FILE_NOT_FOUND;
  if ((parent.access_ & kKeyWrite) == 0) return ERROR_ACCESS_DENIED;
  std::string created;
  // Update is not const and `parent` is, so the change goes through a copy.
  RegistryFile file = parent.file_;
  const int32_t result = file.Update([&](RegistryTree& tree) {
    if (parent.Find(tree) == nullptr) return ERROR_FILE_NOT_FOUND;
    // Every level below the parent, made when missing, keeping the
    // spelling of the levels that exist.
    std::string path = parent.path_;
    std::string_view rest = subKey;
    while (!rest.empty()) {
      // One level a pass: "A\B" below "R" makes "R\A", then "R\A\B". Without a further backslash,
      // substr takes all that is left.
      const size_t slash = rest.find('\\');
      path += "\\";
      path += rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      RegistryKeyData& key = tree[RegistryKeyId(path)];
      if (key.path.empty()) key.path = path;
      // Deeper levels build on the stored spelling: with "R\App" present, "app\New" makes
      // "R\App\New".
      path = key.path;
    }
    created = path;
    return ERROR_SUCCESS;
  });
  if (result == ERROR_SUCCESS) *this = RegistryKey(file, created, kKeyAllAccess);
  return result;
}

// A null `data` asks for type and size alone. With a buffer, `*size` is its capacity on entry and
// the value's length on return: a 10-byte value with `*size` 4 gives ERROR_MORE_DATA, sets `*size`
// to 10 and copies nothing.
int32_t RegistryKey::QueryValue(std::string_view name, uint32_t* type, void* data, uint32_t* size) const {
  if (!IsOpen()) return ERROR_FILE_NOT_FOUND;
  if ((access_ & kKeyRead) == 0) return ERROR_ACCESS_DENIED;
  RegistryTree tree;
  if (const int32_t read = file_.Read(tree); read != ERROR_SUCCESS) return read;
  RegistryKeyData* key = Find(tree);
  if (key == nullptr) return ERROR_FILE_NOT_FOUND;
  const auto value = FindValue(*key, name);
  if (value == key->values.end()) return ERROR_FILE_NOT_FOUND;
  if (type != nullptr) *type = value->type;
  const auto length = static_cast<uint32_t>(value->data.size());
  if (data != nullptr) {
    if (size == nullptr || *size < length) {
      if (size != nullptr) *size = length;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, value->data.data(), length);
  }
  if (size != nullptr) *size = length;
  return ERROR_SUCCESS;
}

int32_t RegistryKey::SetValue(std::string_view name, uint32_t type, std::string_view data) {
  if (!IsOpen()) return ERROR_FILE_NOT_FOUND;
  if ((access_ & kKeyWrite) == 0) return ERROR_ACCESS_DENIED;
  return file_.Update([&](RegistryTree& tree) {
    RegistryKeyData* key = Find(tree);
    if (key == nullptr) return ERROR_FILE_NOT_FOUND;
    auto value = FindValue(*key, name);
    if (value == key->values.end()) {
      key->values.push_back({std::string(name), type, std::string(data)});
    } else {
      // An existing value keeps its place in the list and the spelling of its name.
      value->type = type;
      value->data = std::string(data);
    }
    return ERROR_SUCCESS;
  });
}

// The terminator is part of the stored data, so "ab" takes 3 bytes.
int32_t RegistryKey::SetString(std::string_view name, std::string_view text) {
  std::string data(text);
  data += '\0';
  return SetValue(name, REG_SZ, data);
}

// Each text ends with a 0 and one more ends the list: "a" and "bc" become a 0 b c 0 0, six bytes.
int32_t RegistryKey::SetMultiString(std::string_view name, const std::vector<std::string>& texts) {
  std::string data;
  for (const std::string& text : texts) {
    data += text;
    data += '\0';
  }
  data += '\0';
  return SetValue(name, REG_MULTI_SZ, data);
}

// Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
int32_t RegistryKey::SetNumber(std::string_view name, uint32_t number) {
  const char bytes[4] = {static_cast<char>(number & 0xFF), static_cast<char>((number >> 8) & 0xFF),
                         static_cast<char>((number >> 16) & 0xFF), static_cast<char>(number >> 24)};
  return SetValue(name, REG_DWORD, std::string_view(bytes, 4));
}

int32_t RegistryKey::DeleteValue(std::string_view name) {
  if (!IsOpen()) return ERROR_FILE_NOT_FOUND;
  if ((access_ & kKeyWrite) == 0) return ERROR_ACCESS_DENIED;
  return file_.Update([&](RegistryTree& tree) {
    RegistryKeyData* key = Find(tree);
    if (key == nullptr) return ERROR_FILE_NOT_FOUND;
    const auto value = FindValue(*key, name);
    if (value == key->values.end()) return ERROR_FILE_NOT_FOUND;
    key->values.erase(value);
    return ERROR_SUCCESS;
  });
}

int32_t RegistryKey::DeleteKey(std::string_view subKey) {
  if (!IsOpen()) return ERROR_FILE_NOT_FOUND;
  if ((access_ & kKeyWrite) == 0 || subKey.empty()) return ERROR_ACCESS_DENIED;
  const std::string id = RegistryKeyId(ChildPath(subKey));
  return file_.Update([&](RegistryTree& tree) {
    const auto it = tree.find(id);
    if (it == tree.end()) return ERROR_FILE_NOT_FOUND;
    // Scans the whole tree, because sub-keys need not follow their key directly: "a b" sorts
    // between "a" and "a\c".
    for (const auto& entry : tree) {
      if (IsBelow(entry.first, id)) return ERROR_ACCESS_DENIED;
    }
    tree.erase(it);
    return ERROR_SUCCESS;
  });
}

// The key and all below it go in a single Update, so a reader finds the subtree whole or gone.
int32_t RegistryKey::DeleteTree(std::string_view subKey) {
  if (!IsOpen()) return ERROR_FILE_NOT_FOUND;
  if ((access_ & kKeyWrite) == 0 || subKey.empty()) return ERROR_ACCESS_DENIED;
  const std::string id = RegistryKeyId(ChildPath(subKey));
  return file_.Update([&](RegistryTree& tree) {
    if (tree.erase(id) == 0) return ERROR_FILE_NOT_FOUND;
    std::erase_if(tree, [&](const auto& entry) { return IsBelow(entry.first, id); });
    return ERROR_SUCCESS;
  });
}

int32_t RegistryKey::GetSubKeyNames(std::vector<std::string>& names) const {
  names.clear();
  if (!IsOpen()) return ERROR_FILE_NOT_FOUND;
  if ((access_ & kKeyRead) == 0) return ERROR_ACCESS_DENIED;
  RegistryTree tree;
  if (const int32_t read = file_.Read(tree); read != ERROR_SUCCESS) return read;
  if (Find(tree) == nullptr) return ERROR_FILE_NOT_FOUND;
  const std::string id = RegistryKeyId(path_);
  for (const auto& [childId, child] : tree) {
    // Only direct children: below "a", "a\b" has no further backslash and is taken, while "a\b\c"
    // is left out.
    if (IsBelow(childId, id) && childId.find('\\', id.size() + 1) == std::string::npos) {
      // Lower-casing keeps the length, so this skips the parent's part and the backslash however
      // the child's path spells them.
      names.push_back(child.path.substr(path_.size() + 1));
    }
  }
  return ERROR_SUCCESS;
}

int32_t RegistryKey::GetValues(std::vector<RegistryValue>& values) const {
  values.clear();
  if (!IsOpen()) return ERROR_FILE_NOT_FOUND;
  if ((access_ & kKeyRead) == 0) return ERROR_ACCESS_DENIED;
  RegistryTree tree;
  if (const int32_t read = file_.Read(tree); read != ERROR_SUCCESS) return read;
  const RegistryKeyData* key = Find(tree);
  if (key == nullptr) return ERROR_FILE_NOT_FOUND;
  // A copy, which later changes to the file do not reach.
  values = key->values;
  return ERROR_SUCCESS;
}

}  // namespace Toveld
