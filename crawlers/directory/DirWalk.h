// DirWalk: the walk of a directory crawl over its tree, one step at a time,
// in the order the crawl handles them, and nothing else: it lists folders,
// reads each entry's status, applies the filter rules and makes each file's
// keys, but counts, logs, merges and parses nothing, so that a crawl can
// run it ahead of its handling of the steps.
//
// Descriptors: the root is opened by its path; every folder below it is
// opened by its name relative to its opened parent, and every entry's
// status read relative to its opened folder, never through a symbolic link
// (OpenedFolder). Whatever a writer of the tree does meanwhile (a folder
// swapped for a link to elsewhere), the walk reads only what lies under the
// root, and no length of a path limits it. A file step carries its opened
// folder and its name, by which the crawl opens the file to parse it.
//
// Keys: each file's key (DirFileKeys) has as path part the key prefix and
// the key names of the folders from the root down and of the file itself,
// parted by U+0001. The root's key names are its lower-cased path, every
// '/' of it U+0001. An entry's key name is its lower-cased name, as keys
// written before hold it, or, where a name needs telling apart, the marked
// form (KeyName): the lower-cased name and the real name, parted by
// kKeyNameMark, each with '\', '%' and control characters percent-encoded
// ("%5c") and, since the index keeps keys lower-cased, every capital too
// ("%u0041"). A name that is not UTF-8 keeps its escaped bytes
// (DecodeSystemName) in either form.
//
// Which entries take the marked form. A name with a '\' (an ordinary
// character of a Linux name, which "a/b" must not share) or a control
// character always does. Of names that differ only in letter case (two
// files on Linux), an entry whose marked form the crawl's indexed keys hold
// keeps it, whether or not its twins are still there, so that deleting one
// twin never gives another its key; of the others, the first in byte order
// takes the plain name (a tree crawled before keeps its keys, and a twin
// added later that sorts after the file it joins takes the marked one).
// The walk asks the crawl (`indexed`, which may
// look in the index) while it lists a folder, for twins and for a lone name
// whose marked form sorts apart from its plain one, and when it enters a
// lone folder; a lone file's marked form sorts right after its plain one,
// so the crawl, as it merges, tells which of the two it has (the step's
// `lone`) without a look-up of its own.
//
// Order: a folder is listed (one kFolderListed step), then its entries
// follow in ascending order of their key names (a name sorts before every
// longer name that begins with it), one entry step each; a sub-folder entry
// is followed at once by the steps of that folder when the walk is
// recursive (IsRecursive read when its parent is listed), depth first.
// Since U+0001 and kKeyNameMark sort below every unit a key name holds, the
// keys of a tree that are not long rise in walk order.
//
// Entries, as the crawl handles them: one whose status cannot be read
// (kUnreadable, with the cause); a folder (kFolder); a link to a folder,
// a link to anything but a regular file under the root, or neither a
// folder nor a regular file (kRefused, with the reason); a file a disallow
// rule refuses (kDisallowed, with the rule's pattern, matched against the
// lower-cased path below the root); a file to crawl (kFile). A link is
// followed only beneath the root's opened folder (OpenedFolder::
// OpenBeneath; an absolute link is taken from the root when it names a
// path under it), and the file it names is opened by the walk.
//
// Thread-safety: none; the crawl thread uses it. The filter list and the
// callbacks must outlive it.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crawlers/directory/DirFileKeys.h"
#include "crawlers/urls/UrlFilterList.h"
#include "runtime/FileDescriptor.h"
#include "runtime/OpenedFolder.h"
#include "runtime/Text.h"

namespace Toveld {

struct DirWalkStep {
  enum class Kind {
    kFolderListed,  // a folder listed: `names` entries
    kFolderUnopened,  // a folder that cannot be opened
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
  // kFolderUnopened, kFolderUnlisted, kUnreadable: the system's text of the
  // cause.
  std::string error;
  // kRefused: the reason; kDisallowed: the refusing rule's pattern.
  std::string reason;
  // kFolderUnopened, kFolderUnlisted: the folder is the root.
  bool root = false;
  // kFolderUnopened, kFolderUnlisted, kUnreadable: the beginning that every
  // key of a file at or under the entry has (its key path and U+0001).
  WString keyStart;

  // kFile: its keys under its key name (their path part, keys.Path(), holds
  // that name from `keyNameStart` on).
  DirFileKeys keys;
  size_t keyNameStart = 0;
  // kFile: a lone file under its plain name, whose marked name sorts right
  // after it: the crawl takes the marked one when its indexed keys hold it
  // (DirWalk::MarkedKeyPath), which the walk cannot tell.
  bool lone = false;
  // kFile: which of the names of its path are marked for a twin
  // (DirWalk::kTwinNames, kLoneNames).
  uint8_t markedNames = 0;
  // kFile: its modification time, as its keys have it.
  struct timespec modified {};
  // kFile: its opened folder and its real name there (the end of
  // `realPath`), by which the crawl opens it; or, for a file a link names,
  // the file already opened (`mode` and `modified` are of it).
  std::shared_ptr<const OpenedFolder> folder;
  size_t nameStart = 0;
  std::shared_ptr<FileDescriptor> opened;

  // kFile: its real name in its folder.
  WStringView Name() const { return WStringView(realPath).substr(nameStart); }
};

class DirWalk {
 public:
  // Parts a key name's lower-cased name from what tells it apart from
  // another of the same lower-cased name.
  static constexpr WChar kKeyNameMark = u'\x0002';

  // Names marked to tell them from a twin, as a key's path may hold them:
  // any (kTwinNames), and those whose keys the crawl cannot tell from the
  // keys next to a plain name, a folder's or one whose marked form sorts
  // apart from its plain one (kLoneNames also). The walk asks `indexed`
  // for the members of a set of twins (kTwinNames) and for a lone folder or
  // a lone name apart (kLoneNames); a crawl that keeps no key with such a
  // name can answer each without a look-up.
  static constexpr uint8_t kTwinNames = 1;
  static constexpr uint8_t kLoneNames = 2;

  // The key name of an entry of lower-cased name `lowered` and real name
  // `real`, marked or plain.
  static WString KeyName(const WString& lowered, const WString& real, bool marked);
  // The path part of a lone file's keys under its marked name.
  static WString MarkedKeyPath(const DirWalkStep& step);

  // A walk of `root` (absolute, ending with '/'). `keyPrefix` begins every
  // key (the crawler's lower-cased name); `filters` (may be null) judges
  // each file by its lower-cased path after the root's length;
  // `recursive` says, when a folder is listed, whether its sub-folders are
  // walked; `indexed` (may be empty: never) says whether an indexed key of
  // the crawl begins with a text, a key start under a name marked for a
  // twin of the kind given.
  DirWalk(const WString& root, WString keyPrefix, UrlFilterList* filters, std::function<bool()> recursive,
          std::function<bool(const WString&, uint8_t)> indexed);
  ~DirWalk();
  DirWalk(const DirWalk&) = delete;
  DirWalk& operator=(const DirWalk&) = delete;

  // The next step into `step`; false once the walk is over.
  bool Next(DirWalkStep& step);
  // The file at `realPath` (a file step's) opened again as the walk opened
  // it, with the open file's status: through each folder of the path from
  // the root's opened folder, never through a link, and a link as the walk
  // follows one. 0, or the error that stopped it; ENOENT before the root
  // was listed.
  int OpenAgain(const WString& realPath, FileDescriptor& file, struct stat& status) const;

 private:
  struct Entry;
  struct Folder;

  // A folder to list: its real and lower-cased paths, ending with '/', and
  // its key path (the key prefix and the key names down to it, each ending
  // with U+0001).
  struct FolderPaths {
    WString real;
    WString lowered;
    WString key;
    // The names of the key path marked for a twin (kTwinNames, kLoneNames).
    uint8_t markedNames = 0;
  };

  // Opens (by `name` in `parent`, or the root when `parent` is null) and
  // lists the folder into a kFolder* step and, when it could be listed,
  // enters it.
  void List(const FolderPaths& paths, const std::shared_ptr<const OpenedFolder>& parent, const WString& name,
            DirWalkStep& step);
  // Whether the entry's key name is marked to tell it from a twin (not
  // for a '\' or a control character).
  static bool MarkedForTwin(const Entry& entry);
  // Gives the listed entries, sorted by name, their key names.
  void NameEntries(const FolderPaths& paths, std::vector<Entry>& entries) const;
  bool Indexed(const WString& keyStart, uint8_t kind) const { return indexed_ && indexed_(keyStart, kind); }
  void Classify(Folder& folder, size_t index, DirWalkStep& step) const;
  // The file the link `name` of `folder` names, opened beneath the root
  // into `file`, with its status: 0, or the error that stopped it.
  int OpenLinked(const OpenedFolder& folder, const WString& name, const WString& realPath, FileDescriptor& file,
                 struct stat& status) const;

  const WString root_;
  const WString keyPrefix_;
  UrlFilterList* const filters_;
  const std::function<bool()> recursive_;
  const std::function<bool(const WString&, uint8_t)> indexed_;
  // The root's resolved system path, ending with '/'; empty when it cannot
  // be resolved.
  std::string resolvedRoot_;
  std::shared_ptr<const OpenedFolder> rootFolder_;
  bool started_ = false;
  // The folders being walked, innermost last.
  std::vector<std::unique_ptr<Folder>> folders_;
  // A sub-folder entry handed out last, to be listed next: its paths, its
  // parent and its name there.
  bool enterPending_ = false;
  FolderPaths pending_;
  std::shared_ptr<const OpenedFolder> pendingParent_;
  WString pendingName_;
};

}  // namespace Toveld
