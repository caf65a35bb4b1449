#include "crawlers/directory/DirWalk.h"

#include <sys/stat.h>

#include <openssl/evp.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <new>
#include <utility>

#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/ServerRuntimeError.h"
#include "runtime/SortableNumbers.h"
#include "runtime/Utf8.h"

namespace Toveld {

bool DirWalkStep::IsKeyOfSameFile(const WString& value) const {
  // The key's path is lower-cased; a key indexed before capitals outside
  // ASCII were lower-cased keeps them, and is still this file's.
  return value.size() > pathLength && value[pathLength] == DirWalk::kKeySeparator &&
         EqualsNoCase(WStringView(value).substr(0, pathLength), WStringView(key).substr(0, pathLength));
}

namespace {

// `text` with every '/' and '\\' replaced by the key separator.
WString KeyText(const WString& text) {
  WString key = text;
  for (WChar& c : key) {
    if (c == u'/' || c == u'\\') c = DirWalk::kKeySeparator;
  }
  return key;
}

// Whether a name must take the marked key name whether or not it has a
// twin: '\\' would part it as '/' does, and a control character could
// stand for the key's own separators.
bool NeedsMarkedKeyName(WStringView name) {
  return std::any_of(name.begin(), name.end(), [](WChar c) { return c == u'\\' || c < 0x20 || c == 0x7F; });
}

// Hexadecimal digits in the case the index keeps them.
constexpr char kHex[] = "0123456789abcdef";

// Whether lower-casing changes the character that the unit at `i` is
// part of (both units of a surrogate pair answer for the pair).
bool InCapital(WStringView name, size_t i) {
  size_t first = i;
  size_t last = i;
  if (U16_IS_TRAIL(name[i]) && i > 0 && U16_IS_LEAD(name[i - 1])) first = i - 1;
  if (U16_IS_LEAD(name[i]) && i + 1 < name.size() && U16_IS_TRAIL(name[i + 1])) last = i + 1;
  for (size_t j = first; j <= last; ++j) {
    if (LoweredUnitAt(name, j) != name[j]) return true;
  }
  return false;
}

// `name` as a part of a marked key name, which the index keeps
// lower-cased: '\\', '%' and control characters as "%" and two hexadecimal
// digits, every unit of a character that lower-casing changes as "%u" and
// four, so that names that differ in any unit stay apart.
WString Encoded(WStringView name) {
  WString out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const WChar c = name[i];
    if (c == u'\\' || c == u'%' || c < 0x20 || c == 0x7F) {
      out += {u'%', static_cast<WChar>(kHex[c >> 4]), static_cast<WChar>(kHex[c & 0xF])};
    } else if (InCapital(name, i)) {
      out += {u'%', u'u', static_cast<WChar>(kHex[c >> 12]), static_cast<WChar>(kHex[(c >> 8) & 0xF]),
              static_cast<WChar>(kHex[(c >> 4) & 0xF]), static_cast<WChar>(kHex[c & 0xF])};
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The long key's text for the path part `path`: hexadecimal digits of its
// digest.
WString LongKeyDigest(const WString& path) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(path.data(), path.size() * sizeof(WChar), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
  WString text;
  for (unsigned int i = 0; i < 16 && i < size; ++i) {
    text.push_back(static_cast<WChar>(kHex[digest[i] >> 4]));
    text.push_back(static_cast<WChar>(kHex[digest[i] & 0xF]));
  }
  return text;
}

}  // namespace

WString DirWalk::KeyName(const WString& lowered, const WString& real, bool twin) {
  if (!twin && !NeedsMarkedKeyName(real)) return lowered;
  return Encoded(lowered) + kKeyNameMark + Encoded(real);
}

bool DirWalk::IsLongKey(const WString& key, const WString& rangePrefix) {
  return key.size() > rangePrefix.size() && key[rangePrefix.size()] == kLongKeyMark &&
         key.compare(0, rangePrefix.size(), rangePrefix) == 0;
}

struct DirWalk::Folder {
  struct Entry {
    WString lowered;
    WString real;
    WString keyName;
  };

  FolderPaths paths;
  std::vector<Entry> entries;
  bool recursive = true;
  size_t next = 0;
};

DirWalk::DirWalk(const WString& root, WString keyPrefix, UrlFilterList* filters, std::function<bool()> recursive)
    : root_(root),
      keyPrefix_(std::move(keyPrefix)),
      filters_(filters),
      recursive_(std::move(recursive)),
      resolvedRoot_(ResolvedNativePath(root)) {}

DirWalk::~DirWalk() = default;

bool DirWalk::Next(DirWalkStep& step) {
  if (!started_) {
    started_ = true;
    const WString lowered = ToLower(root_);
    List({root_, lowered, keyPrefix_ + KeyText(lowered)}, step);
    return true;
  }
  if (enterPending_) {
    enterPending_ = false;
    List(pending_, step);
    return true;
  }
  while (!folders_.empty() && folders_.back()->next == folders_.back()->entries.size()) folders_.pop_back();
  if (folders_.empty()) return false;
  Folder& folder = *folders_.back();
  const size_t index = folder.next++;
  Classify(folder, index, step);
  if (step.kind == DirWalkStep::Kind::kFolder && folder.recursive) {
    enterPending_ = true;
    pending_ = {step.realPath + u'/', step.path + u'/',
                folder.paths.key + KeyText(folder.entries[index].keyName) + kKeySeparator};
  }
  return true;
}

void DirWalk::List(const FolderPaths& paths, DirWalkStep& step) {
  step = DirWalkStep();
  step.path = paths.lowered;
  step.realPath = paths.real;
  step.root = paths.real.size() == root_.size();
  step.key = paths.key;
  Ref<Directory> directory;
  try {
    directory = MakeFSDirectory(paths.real, false);
  } catch (const ServerRuntimeError& e) {
    step.kind = DirWalkStep::Kind::kFolderUnopened;
    step.error = e.message;
    return;
  }
  std::vector<WString> names;
  try {
    directory->List(names);
  } catch (const ServerRuntimeError& e) {
    step.kind = DirWalkStep::Kind::kFolderUnlisted;
    step.error = e.message;
    return;
  }
  auto listed = std::make_unique<Folder>();
  listed->paths = paths;
  std::vector<Folder::Entry>& entries = listed->entries;
  entries.reserve(names.size());
  for (WString& name : names) entries.push_back({ToLower(name), std::move(name), WString()});
  std::sort(entries.begin(), entries.end(), [](const Folder::Entry& a, const Folder::Entry& b) {
    return a.lowered != b.lowered ? a.lowered < b.lowered : a.real < b.real;
  });
  // In this order the first of names alike but for letter case keeps the
  // plain key name; the walk then goes in the order of the key names.
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool twin = i > 0 && entries[i].lowered == entries[i - 1].lowered;
    entries[i].keyName = KeyName(entries[i].lowered, entries[i].real, twin);
  }
  std::sort(entries.begin(), entries.end(),
            [](const Folder::Entry& a, const Folder::Entry& b) { return a.keyName < b.keyName; });
  listed->recursive = recursive_();
  step.kind = DirWalkStep::Kind::kFolderListed;
  step.names = listed->entries.size();
  folders_.push_back(std::move(listed));
}

void DirWalk::Classify(const Folder& folder, size_t index, DirWalkStep& step) const {
  using Kind = DirWalkStep::Kind;
  const Folder::Entry& entry = folder.entries[index];
  step = DirWalkStep();
  step.path = folder.paths.lowered + entry.lowered;
  step.realPath = folder.paths.real + entry.real;
  FileInfo info;
  if (GetFileInfo(step.realPath, info) != 0) {
    step.kind = Kind::kUnreadable;
    step.key = folder.paths.key + KeyText(entry.keyName) + kKeySeparator;
    return;
  }
  if (info.kind == FileInfo::Kind::kFolder) {
    step.kind = Kind::kFolder;
    return;
  }
  if (info.kind == FileInfo::Kind::kOther) {
    step.reason = "neither a folder nor a regular file";
  } else if (info.kind == FileInfo::Kind::kLink && info.mode == FileInfo::kFolder) {
    step.reason = "a link to a folder";
  } else if (info.kind == FileInfo::Kind::kLink && !LinkedFileUnderRoot(step.realPath)) {
    step.reason = "a link to something other than a file under the root directory";
  }
  if (!step.reason.empty()) {
    step.kind = Kind::kRefused;
    return;
  }
  if (filters_ != nullptr &&
      filters_->Match(ToUtf8String(WStringView(step.path).substr(std::min(root_.size(), step.path.size())))) ==
          kFilterDisallow) {
    step.kind = Kind::kDisallowed;
    step.reason = filters_->GetMatchedFilter().pattern;
    return;
  }
  step.kind = Kind::kFile;
  step.modified = static_cast<int32_t>(info.modificationTime);
  step.key = folder.paths.key + KeyText(entry.keyName);
  const WString time = SortableIntText(step.modified);
  if (step.key.size() + 1 + time.size() > kMaxKeyLength) {
    step.key = keyPrefix_ + kKeySeparator + kLongKeyMark + LongKeyDigest(step.key);
  }
  step.pathLength = step.key.size();
  step.key += kKeySeparator;
  step.key += time;
}

bool DirWalk::LinkedFileUnderRoot(const WString& realPath) const {
  const std::string target = ResolvedNativePath(realPath);
  struct stat status;
  if (target.empty() || ::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return IsInsideResolvedFolder(resolvedRoot_, target);
}

}  // namespace Toveld
