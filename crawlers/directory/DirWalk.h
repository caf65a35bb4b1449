// DirWalk: the walk of a directory crawl over its tree, one step at a time,
// in the order the crawl handles them, and nothing else: it lists folders,
// reads each entry's status, applies the filter rules and makes each file's
// key, but counts, logs, merges and parses nothing, so that a crawl can run
// it ahead of its handling of the steps.
//
// Keys: each file's key is the key prefix + the key names of the folders
// from the root down and of the file itself, each followed by U+0001, +
// SortableIntText(modification time). The root's key names are its
// lower-cased path, every '/' of it U+0001. An entry's key name (KeyName) is
// its lower-cased name, as keys written before hold it, unless the name
// needs telling apart: when an entry before it in its folder has that
// lower-cased name already (names that differ only in letter case are two
// files on Linux), or when the name holds a '\' (an ordinary character of a
// Linux name, which "a/b" must not share) or a control character. Then it
// is the marked form: the lower-cased name and the real name, parted by
// kKeyNameMark, each with '\', '%' and control characters percent-encoded
// ("%5c") and, since the index keeps keys lower-cased, every capital too
// ("%u0041").
// A name that is not UTF-8 keeps its escaped bytes (DecodeSystemName) in
// either form.
//
// A key longer than the index keeps whole (kMaxKeyLength) is the long
// form instead: the key prefix, U+0001, kLongKeyMark, 32 hexadecimal digits
// of the SHA-256 digest of the key's path part, U+0001 and the time. It is
// the same from one crawl to the next, and every long key sorts before all
// other keys of the crawler (IsLongKey).
//
// Order: a folder is listed (one kFolder step), then its entries follow in
// ascending order of their key names (a name sorts before every longer
// name that begins with it), one entry step each; a sub-folder entry is
// followed at once by the steps of that folder when the walk is recursive
// (IsRecursive read when its parent is listed), depth first. Since U+0001
// and kKeyNameMark sort below every unit a key name holds, the keys of a
// tree that are not long rise in walk order.
//
// Entries, as the crawl handles them: one whose status cannot be read
// (kUnreadable); a folder (kFolder); a link to a folder, a link to
// anything but a regular file under the root, or neither a folder nor a
// regular file (kRefused, with the reason); a file a disallow rule refuses
// (kDisallowed, with the rule's pattern, matched against the lower-cased
// path below the root); a file to crawl (kFile).
//
// Thread-safety: none; the crawl thread uses it. The filter list and the
// recursion test must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crawlers/urls/UrlFilterList.h"
#include "index/ReservedTerms.h"
#include "runtime/Text.h"

namespace Toveld {

struct DirWalkStep {
  enum class Kind {
    kFolderListed,  // a folder listed: `names` entries
    kFolderUnopened,  // a folder that cannot be opened as a directory
    kFolderUnlisted,  // a folder whose entries cannot be listed
    kUnreadable,
    kFolder,
    kRefused,
    kDisallowed,
    kFile,
  };

  Kind kind = Kind::kFolderListed;
  // A folder step: the lower-cased folder path and its real path, both
  // ending with '/'; an entry: its lower-cased and real paths.
  WString path;
  WString realPath;
  // kFolderListed: the number of entries listed.
  size_t names = 0;
  // kFolderUnopened, kFolderUnlisted: the error's message.
  WString error;
  // kRefused: the reason; kDisallowed: the refusing rule's pattern.
  std::string reason;
  // kFolderUnopened, kFolderUnlisted: the folder is the root.
  bool root = false;
  // kFile: its key, the length of the key's path part (before the U+0001
  // that precedes the time) and its modification time. kFolderUnopened,
  // kFolderUnlisted, kUnreadable: the beginning that every key of a file
  // at or under the entry has (its key path and U+0001).
  WString key;
  size_t pathLength = 0;
  int32_t modified = 0;

  // kFile: whether `value` is a key of the same file, at any time.
  bool IsKeyOfSameFile(const WString& value) const;
};

class DirWalk {
 public:
  // Stands for each separator of a key's path, and ends its path part.
  static constexpr WChar kKeySeparator = u'\x0001';
  // Parts a key name's lower-cased name from what tells it apart from
  // another of the same lower-cased name.
  static constexpr WChar kKeyNameMark = u'\x0002';
  // Follows the key prefix and U+0001 in a long key.
  static constexpr WChar kLongKeyMark = u'\x0003';
  // The longest key the index keeps whole as a "__uri" value.
  static constexpr size_t kMaxKeyLength = kMaxTermLength - (kAttributePrefix.size() + WStringView(u"__uri.").size());

  // The key name of an entry of lower-cased name `lowered` and real name
  // `real`; `twin` when an entry before it in its folder has the same
  // lower-cased name.
  static WString KeyName(const WString& lowered, const WString& real, bool twin);
  // Whether `key`, a key of the crawler whose keys begin with `rangePrefix`
  // (the key prefix and U+0001), is a long key.
  static bool IsLongKey(const WString& key, const WString& rangePrefix);

  // A walk of `root` (absolute, ending with '/'). `keyPrefix` begins every
  // key (the crawler's lower-cased name); `filters` (may be null) judges
  // each file by its lower-cased path after the root's length;
  // `recursive` says, when a folder is listed, whether its sub-folders are
  // walked.
  DirWalk(const WString& root, WString keyPrefix, UrlFilterList* filters, std::function<bool()> recursive);
  ~DirWalk();
  DirWalk(const DirWalk&) = delete;
  DirWalk& operator=(const DirWalk&) = delete;

  // The next step into `step`; false once the walk is over.
  bool Next(DirWalkStep& step);

 private:
  struct Folder;

  // A folder to list: its real and lower-cased paths, ending with '/', and
  // its key path (the key prefix and the key names down to it, each ending
  // with kKeySeparator).
  struct FolderPaths {
    WString real;
    WString lowered;
    WString key;
  };

  // Lists the folder into a kFolder* step and, when it could be listed,
  // enters it.
  void List(const FolderPaths& paths, DirWalkStep& step);
  void Classify(const Folder& folder, size_t index, DirWalkStep& step) const;
  // Whether the linked file resolves to a regular file under the root.
  bool LinkedFileUnderRoot(const WString& realPath) const;

  const WString root_;
  const WString keyPrefix_;
  UrlFilterList* const filters_;
  const std::function<bool()> recursive_;
  // The root's resolved path; empty when it cannot be resolved.
  std::string resolvedRoot_;
  bool started_ = false;
  // The folders being walked, innermost last.
  std::vector<std::unique_ptr<Folder>> folders_;
  // A sub-folder entry handed out last, to be listed next.
  bool enterPending_ = false;
  FolderPaths pending_;
};

}  // namespace Toveld
