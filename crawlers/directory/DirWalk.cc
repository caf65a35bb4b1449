#include "crawlers/directory/DirWalk.h"

#include <sys/stat.h>

#include <unicode/utf16.h>

#include <cerrno>

#include <algorithm>
#include <utility>

#include "runtime/FileSystem.h"
#include "runtime/Utf8.h"

namespace Toveld {
namespace {

constexpr WChar kSeparator = DirFileKeys::kKeySeparator;

// `text` with every '/' and '\\' replaced by the key separator.
WString KeyText(const WString& text) {
  WString key = text;
  for (WChar& c : key) {
    if (c == u'/' || c == u'\\') c = kSeparator;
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

// Whether Encoded leaves `name` as it is, so that a marked key name of it
// begins with it and kKeyNameMark.
bool EncodesAsItself(WStringView name) {
  return std::none_of(name.begin(), name.end(), [](WChar c) {
    return c == u'\\' || c == u'%' || c < 0x20 || c == 0x7F || LowerCaseUnit(c) != c;
  });
}

// The reason a link is refused for the system's error `error`.
std::string LinkRefusal(int error) {
  std::string reason = "a link to something other than a file under the root directory";
  // A link out of the root is what EXDEV says, in words of its own.
  if (error != EXDEV) reason += " (" + SystemErrorText(error) + ")";
  return reason;
}

}  // namespace

WString DirWalk::KeyName(const WString& lowered, const WString& real, bool marked) {
  if (!marked && !NeedsMarkedKeyName(real)) return lowered;
  return Encoded(lowered) + kKeyNameMark + Encoded(real);
}

WString DirWalk::MarkedKeyPath(const DirWalkStep& step) {
  const WStringView path = step.keys.Path();
  const WString lowered(path.substr(step.keyNameStart));
  return WString(path.substr(0, step.keyNameStart)) + KeyText(KeyName(lowered, WString(step.Name()), true));
}

struct DirWalk::Entry {
  WString lowered;
  WString real;
  WString keyName;
  // A lone entry under its plain name whose marked name sorts right after
  // it, for which the walk asks when it enters the folder and the crawl
  // when it merges the file.
  bool lone = false;
};

bool DirWalk::MarkedForTwin(const Entry& entry) {
  return entry.keyName != entry.lowered && !NeedsMarkedKeyName(entry.real);
}

struct DirWalk::Folder {
  FolderPaths paths;
  std::shared_ptr<const OpenedFolder> handle;
  std::vector<Entry> entries;
  bool recursive = true;
  size_t next = 0;
};

DirWalk::DirWalk(const WString& root, WString keyPrefix, UrlFilterList* filters, std::function<bool()> recursive,
                 std::function<bool(const WString&, uint8_t)> indexed)
    : root_(root),
      keyPrefix_(std::move(keyPrefix)),
      filters_(filters),
      recursive_(std::move(recursive)),
      indexed_(std::move(indexed)),
      resolvedRoot_(ResolvedNativePath(root)) {
  if (!resolvedRoot_.empty() && resolvedRoot_.back() != '/') resolvedRoot_ += '/';
}

DirWalk::~DirWalk() = default;

bool DirWalk::Next(DirWalkStep& step) {
  if (!started_) {
    started_ = true;
    const WString lowered = ToLower(root_);
    List({root_, lowered, keyPrefix_ + KeyText(lowered), 0}, nullptr, WString(), step);
    return true;
  }
  if (enterPending_) {
    enterPending_ = false;
    List(pending_, pendingParent_, pendingName_, step);
    pendingParent_ = nullptr;
    return true;
  }
  while (!folders_.empty() && folders_.back()->next == folders_.back()->entries.size()) folders_.pop_back();
  if (folders_.empty()) return false;
  Folder& folder = *folders_.back();
  const size_t index = folder.next++;
  Classify(folder, index, step);
  if (step.kind == DirWalkStep::Kind::kFolder && folder.recursive) {
    enterPending_ = true;
    const Entry& entry = folder.entries[index];
    // Every name under a folder marked for a twin is apart from its plain
    // form's place.
    const uint8_t marked = MarkedForTwin(entry) ? kTwinNames | kLoneNames : 0;
    pending_ = {step.realPath + u'/', step.path + u'/', folder.paths.key + KeyText(entry.keyName) + kSeparator,
                static_cast<uint8_t>(folder.paths.markedNames | marked)};
    pendingParent_ = folder.handle;
    pendingName_ = folder.entries[index].real;
  }
  return true;
}

void DirWalk::List(const FolderPaths& paths, const std::shared_ptr<const OpenedFolder>& parent, const WString& name,
                   DirWalkStep& step) {
  step = DirWalkStep();
  step.path = paths.lowered;
  step.realPath = paths.real;
  step.root = parent == nullptr;
  step.keyStart = paths.key;
  std::unique_ptr<OpenedFolder> opened;
  if (const int error = parent ? parent->OpenFolder(name, opened) : OpenedFolder::Open(paths.real, opened)) {
    step.kind = DirWalkStep::Kind::kFolderUnopened;
    step.error = SystemErrorText(error);
    return;
  }
  std::vector<WString> names;
  if (const int error = opened->List(names)) {
    step.kind = DirWalkStep::Kind::kFolderUnlisted;
    step.error = SystemErrorText(error);
    return;
  }
  auto listed = std::make_unique<Folder>();
  listed->paths = paths;
  listed->handle = std::move(opened);
  if (step.root) rootFolder_ = listed->handle;
  std::vector<Entry>& entries = listed->entries;
  entries.reserve(names.size());
  for (WString& entryName : names) entries.push_back({ToLower(entryName), std::move(entryName), WString(), false});
  NameEntries(paths, entries);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.keyName < b.keyName; });
  listed->recursive = recursive_();
  step.kind = DirWalkStep::Kind::kFolderListed;
  step.names = listed->entries.size();
  folders_.push_back(std::move(listed));
}

void DirWalk::NameEntries(const FolderPaths& paths, std::vector<Entry>& entries) const {
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.lowered != b.lowered ? a.lowered < b.lowered : a.real < b.real; });
  const auto held = [&](const WString& keyName, uint8_t kind) {
    return Indexed(paths.key + KeyText(keyName) + kSeparator, kind);
  };
  for (size_t begin = 0, end = 0; begin < entries.size(); begin = end) {
    // The names alike but for letter case, in byte order.
    end = begin + 1;
    while (end < entries.size() && entries[end].lowered == entries[begin].lowered) ++end;
    Entry& first = entries[begin];
    // '\\' and control characters are alike in every letter case.
    if (NeedsMarkedKeyName(first.real)) {
      for (size_t i = begin; i < end; ++i) entries[i].keyName = KeyName(entries[i].lowered, entries[i].real, true);
      continue;
    }
    if (end - begin == 1) {
      // A lone name whose marked form sorts next to its plain one is told
      // later, where it costs no look-up of its own.
      first.lone = EncodesAsItself(first.lowered);
      first.keyName = first.lone ? first.lowered : KeyName(first.lowered, first.real, true);
      if (!first.lone && !held(first.keyName, kLoneNames)) first.keyName = first.lowered;
      continue;
    }
    // The first of those whose marked name is not indexed takes the plain
    // one: a tree crawled before keeps its keys.
    bool plainTaken = false;
    for (size_t i = begin; i < end; ++i) {
      entries[i].keyName = KeyName(entries[i].lowered, entries[i].real, true);
      if (!plainTaken && !held(entries[i].keyName, kTwinNames)) {
        entries[i].keyName = entries[i].lowered;
        plainTaken = true;
      }
    }
  }
}

void DirWalk::Classify(Folder& folder, size_t index, DirWalkStep& step) const {
  using Kind = DirWalkStep::Kind;
  Entry& entry = folder.entries[index];
  step = DirWalkStep();
  step.path = folder.paths.lowered + entry.lowered;
  step.realPath = folder.paths.real + entry.real;
  struct stat status {};
  if (const int error = folder.handle->Status(entry.real, status)) {
    step.kind = Kind::kUnreadable;
    step.error = SystemErrorText(error);
    step.keyStart = folder.paths.key + KeyText(entry.keyName) + kSeparator;
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    // A lone folder that has its marked name keeps it: every key under it
    // begins with it.
    if (entry.lone) {
      const WString marked = KeyName(entry.lowered, entry.real, true);
      if (Indexed(folder.paths.key + KeyText(marked) + kSeparator, kLoneNames)) entry.keyName = marked;
    }
    step.kind = Kind::kFolder;
    return;
  }
  if (S_ISLNK(status.st_mode)) {
    auto linked = std::make_shared<FileDescriptor>();
    if (const int error = OpenLinked(*folder.handle, entry.real, step.realPath, *linked, status)) {
      step.reason = LinkRefusal(error);
    } else {
      step.opened = std::move(linked);
      if (S_ISDIR(status.st_mode)) {
        step.reason = "a link to a folder";
      } else if (!S_ISREG(status.st_mode)) {
        step.reason = LinkRefusal(EXDEV);
      }
    }
  } else if (!S_ISREG(status.st_mode)) {
    step.reason = "neither a folder nor a regular file";
  }
  if (!step.reason.empty()) {
    step.kind = Kind::kRefused;
    step.opened = nullptr;
    return;
  }
  if (filters_ != nullptr &&
      filters_->Match(ToUtf8String(WStringView(step.path).substr(std::min(root_.size(), step.path.size())))) ==
          kFilterDisallow) {
    step.kind = Kind::kDisallowed;
    step.reason = filters_->GetMatchedFilter().pattern;
    step.opened = nullptr;
    return;
  }
  step.kind = Kind::kFile;
  step.modified = status.st_mtim;
  step.keyNameStart = folder.paths.key.size();
  step.keys = DirFileKeys(keyPrefix_, folder.paths.key + KeyText(entry.keyName), step.modified);
  step.lone = entry.lone;
  step.markedNames = folder.paths.markedNames;
  if (MarkedForTwin(entry)) step.markedNames |= EncodesAsItself(entry.lowered) ? kTwinNames : kTwinNames | kLoneNames;
  step.folder = folder.handle;
  step.nameStart = folder.paths.real.size();
}

int DirWalk::OpenAgain(const WString& realPath, FileDescriptor& file, struct stat& status) const {
  if (rootFolder_ == nullptr || realPath.compare(0, root_.size(), root_) != 0) return ENOENT;
  // A name holds no '/': each one parts a folder of the path from the next.
  const OpenedFolder* folder = rootFolder_.get();
  std::unique_ptr<OpenedFolder> opened;
  size_t start = root_.size();
  for (size_t slash; (slash = realPath.find(u'/', start)) != WString::npos; start = slash + 1) {
    std::unique_ptr<OpenedFolder> next;
    if (const int error = folder->OpenFolder(WStringView(realPath).substr(start, slash - start), next)) return error;
    opened = std::move(next);
    folder = opened.get();
  }
  const WString name = realPath.substr(start);
  const int error = folder->OpenFile(name, file, status);
  return error == ELOOP ? OpenLinked(*folder, name, realPath, file, status) : error;
}

int DirWalk::OpenLinked(const OpenedFolder& folder, const WString& name, const WString& realPath,
                        FileDescriptor& file, struct stat& status) const {
  std::string target;
  if (const int error = folder.ReadLink(name, target)) return error;
  // A relative link is followed from where it lies; an absolute one only
  // when it names a path under the root, as it was given or resolved.
  WString beneath = realPath.substr(root_.size());
  if (!target.empty() && target.front() == '/') {
    const std::string given = NativePath(root_);
    // The root itself may be named without its final '/'.
    const std::string slashed = target.back() == '/' ? target : target + '/';
    const std::string* prefix = nullptr;
    for (const std::string* root : {&given, &resolvedRoot_}) {
      if (!root->empty() && slashed.compare(0, root->size(), *root) == 0) prefix = root;
    }
    if (prefix == nullptr) return EXDEV;
    beneath = DecodeSystemName(std::string_view(target).substr(std::min(prefix->size(), target.size())));
    if (beneath.empty()) beneath = u".";
  }
  return rootFolder_->OpenBeneath(beneath, file, status);
}

}  // namespace Toveld
