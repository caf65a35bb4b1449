/*
 * Loads and stores the whole registry as one text file. Read and Update both take the lock and go
 * through ReadUnlocked and Parse; Update then lets its callback edit the tree in memory and writes
 * back the text from Serialize. The lock sits on a separate file because each replacement puts a
 * new file at the registry's path, and a lock on the old one would no longer keep others out. The
 * FindReadFailure and FindWriteFailure probes try the same accesses only to tell which one fails.
 */
#include "platform/system/RegistryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/system/DurableFile.h"
#include "runtime/FileLock.h"

namespace Toveld {
namespace {

// Parse compares the whole first line with this, so a changed text makes existing files give
// ERROR_BADDB.
constexpr std::string_view kHeader = "Toveld registry 1";

// Does not depend on the locale; bytes from 0x80 up stay as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Escaping tab and line end is what lets Parse and SplitTabs cut at them without looking further;
// '%' itself becomes "%25".
void AppendEscaped(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two hex digits after it, so "%4" at the end or "%zz" makes the whole text
    // invalid.
    const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The views point into the text behind `line`, which must outlive them. Empty fields are kept, so
// a default value, whose name is "", still gives four fields.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // With no tab left, the count is larger than what remains and substr cuts it to the end of the
    // line.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// On false the tree may hold the records read so far, so the caller must not use it.
bool Parse(std::string_view text, RegistryTree& tree) {
  tree.clear();
  if (text.empty()) return true;
  RegistryKeyData* key = nullptr;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;  // every record ends with a line end
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kHeader) return false;
      first = false;
      continue;
    }
    const std::vector<std::string_view> fields = SplitTabs(line);
    if (fields[0] == "K" && fields.size() == 2) {
      std::string path;
      if (!Unescape(fields[1], path) || path.empty()) return false;
      // Pointers to map entries stay valid while other keys are added, so `key` can serve all V
      // records up to the next K. A repeated K record goes on with the same entry.
      key = &tree[RegistryKeyId(path)];
      key->path = std::move(path);
    } else if (fields[0] == "V" && fields.size() == 4 && key != nullptr) {
      RegistryValue value;
      char* typeEnd = nullptr;
      const std::string type(fields[2]);
      value.type = static_cast<uint32_t>(std::strtoul(type.c_str(), &typeEnd, 10));
      // strtoul leaves typeEnd at the first character it could not use, so "1x" is refused.
      if (type.empty() || *typeEnd != '\0') return false;
      if (!Unescape(fields[1], value.name) || !Unescape(fields[3], value.data)) return false;
      key->values.push_back(std::move(value));
    } else {
      return false;
    }
  }
  return !first;
}

// Keys come out in the order of their lower-cased paths, each followed by its own values, which is
// how Parse knows where a value belongs.
std::string Serialize(const RegistryTree& tree) {
  std::string text(kHeader);
  text += '\n';
  for (const auto& [id, key] : tree) {
    text += "K\t";
    AppendEscaped(key.path, text);
    text += '\n';
    for (const RegistryValue& value : key.values) {
      text += "V\t";
      AppendEscaped(value.name, text);
      text += '\t';
      text += std::to_string(value.type);
      text += '\t';
      AppendEscaped(value.data, text);
      text += '\n';
    }
  }
  return text;
}

// Takes no lock itself: the caller must hold one, as Read and Update do.
int32_t ReadUnlocked(const std::string& path, RegistryTree& tree) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    tree.clear();
    return errno == ENOENT ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ERROR_ACCESS_DENIED;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return Parse(text, tree) ? ERROR_SUCCESS : ERROR_BADDB;
}

std::string LockPath(const std::string& path) { return path + ".lock"; }

}  // namespace

// RegistryKey.cc compares value names by this form too.
std::string RegistryKeyId(std::string_view path) {
  std::string id(path);
  for (char& c : id) c = LowerAscii(c);
  return id;
}

int32_t RegistryFile::Read(RegistryTree& tree) const {
  FileLock lock(LockPath(path_), LOCK_SH, 0600);
  if (!lock.held()) return ERROR_ACCESS_DENIED;
  return ReadUnlocked(path_, tree);
}

RegistryFile::AccessFailure RegistryFile::FindReadFailure() const {
  using Part = AccessFailure::Part;
  if (AccessFailure lock = FindLockFailure(); !lock.path.empty()) return lock;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? AccessFailure{} : AccessFailure{Part::kFile, path_, errno};
  char byte = 0;
  // Reading one byte shows failures that open lets through, such as a folder at this path
  // (EISDIR). An empty file gives 0 and is no failure.
  const int error = ::pread(fd, &byte, 1, 0) < 0 ? errno : 0;
  ::close(fd);
  return error == 0 ? AccessFailure{} : AccessFailure{Part::kFile, path_, error};
}

RegistryFile::AccessFailure RegistryFile::FindWriteFailure() const {
  if (AccessFailure lock = FindLockFailure(); !lock.path.empty()) return lock;
  // The file is replaced by one made beside it.
  std::string temporary = path_ + ".XXXXXX";
  // Replacing needs the right to make files in the folder, whatever the mode of the registry file,
  // so that is what is tried.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    const size_t slash = path_.rfind('/');
    return {AccessFailure::Part::kFolder, slash == std::string::npos ? "." : path_.substr(0, slash), errno};
  }
  ::close(fd);
  ::unlink(temporary.c_str());
  return {};
}

RegistryFile::AccessFailure RegistryFile::FindLockFailure() const {
  // Not to wait: another holder says nothing about this process's rights.
  const FileLock lock(LockPath(path_), LOCK_SH | LOCK_NB, 0600);
  if (lock.held() || lock.error() == EWOULDBLOCK) return {};
  return {AccessFailure::Part::kLock, LockPath(path_), lock.error()};
}

// Holding the lock from the read to the replacement keeps another writer's change from falling
// between and being lost. A failing `change` leaves the file untouched, since it edited only the
// local tree.
int32_t RegistryFile::Update(const std::function<int32_t(RegistryTree&)>& change) {
  FileLock lock(LockPath(path_), LOCK_EX, 0600);
  if (!lock.held()) return ERROR_ACCESS_DENIED;
  RegistryTree tree;
  if (const int32_t read = ReadUnlocked(path_, tree); read != ERROR_SUCCESS) return read;
  if (const int32_t changed = change(tree); changed != ERROR_SUCCESS) return changed;
  return WriteFileDurably(path_, Serialize(tree), 0600) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace Toveld
