#include "crawlers/directory/DirWalk.h"

#include <sys/stat.h>

#include <algorithm>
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

struct DirWalk::Folder {
  struct Entry {
    WString lowered;
    WString real;
  };

  WString realPath;
  WString path;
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
    List(root_, ToLower(root_), step);
    return true;
  }
  if (enterPending_) {
    enterPending_ = false;
    List(pendingRealFolder_, pendingFolder_, step);
    return true;
  }
  while (!folders_.empty() && folders_.back()->next == folders_.back()->entries.size()) folders_.pop_back();
  if (folders_.empty()) return false;
  Folder& folder = *folders_.back();
  Classify(folder, folder.next++, step);
  if (step.kind == DirWalkStep::Kind::kFolder && folder.recursive) {
    enterPending_ = true;
    pendingRealFolder_ = step.realPath + u'/';
    pendingFolder_ = step.path + u'/';
  }
  return true;
}

void DirWalk::List(const WString& realFolder, const WString& folder, DirWalkStep& step) {
  step = DirWalkStep();
  step.path = folder;
  step.realPath = realFolder;
  step.root = realFolder.size() == root_.size();
  Ref<Directory> directory;
  try {
    directory = MakeFSDirectory(realFolder, false);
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
  listed->realPath = realFolder;
  listed->path = folder;
  listed->entries.reserve(names.size());
  for (WString& name : names) listed->entries.push_back({ToLower(name), std::move(name)});
  std::sort(listed->entries.begin(), listed->entries.end(), [](const Folder::Entry& a, const Folder::Entry& b) {
    return a.lowered != b.lowered ? a.lowered < b.lowered : a.real < b.real;
  });
  listed->recursive = recursive_();
  step.kind = DirWalkStep::Kind::kFolderListed;
  step.names = listed->entries.size();
  folders_.push_back(std::move(listed));
}

void DirWalk::Classify(const Folder& folder, size_t index, DirWalkStep& step) const {
  using Kind = DirWalkStep::Kind;
  const Folder::Entry& entry = folder.entries[index];
  step = DirWalkStep();
  step.path = folder.path + entry.lowered;
  step.realPath = folder.realPath + entry.real;
  if (index > 0 && entry.lowered == folder.entries[index - 1].lowered) {
    // Both would carry one key; the first one stands for it.
    step.kind = Kind::kSameName;
    return;
  }
  FileInfo info;
  if (GetFileInfo(step.realPath, info) != 0) {
    step.kind = Kind::kUnreadable;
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
  step.key = keyPrefix_;
  for (WChar c : step.path) step.key += c == u'/' || c == u'\\' ? kKeySeparator : c;
  step.pathLength = step.key.size();
  step.key += kKeySeparator;
  step.key += SortableIntText(step.modified);
}

bool DirWalk::LinkedFileUnderRoot(const WString& realPath) const {
  const std::string target = ResolvedNativePath(realPath);
  struct stat status;
  if (target.empty() || ::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return IsInsideResolvedFolder(resolvedRoot_, target);
}

}  // namespace Toveld
