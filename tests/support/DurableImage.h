// DurableImage: what a crash would leave of a folder, kept beside it by a
// FaultyDirectory whose unsynced writes are lost (LoseUnsyncedWrites).
//
// It holds to the POSIX rules the engine may rely on, and to nothing more:
//   - a file's bytes are durable once the file is synced (File::Flush),
//     whatever name it has then or later;
//   - the folder's names (creations, renames, deletions) are durable once
//     the folder is synced (Directory::Sync), each naming its file;
//   - a file keeps its identity across renames, and opening an existing
//     name for writing empties that same file in place.
// A crash loses everything else: Restore gives each name durable at the
// last folder sync the bytes its file had at its last sync (none when it
// was never synced); a name created since is gone, a renamed one is back
// under its old name, a deleted one is back.
//
// Syncs are counted on a CrashClock; a sync at or after its crash point is
// not recorded. A file found in the folder without having been seen made
// (written to the inner directory directly) is taken as durable. Writes
// through a writable mapping (OpenMappedFile) are not seen: a crash loses
// them. Thread-safe (one mutex).
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "runtime/Directory.h"
#include "runtime/Hash.h"
#include "runtime/Text.h"
#include "tests/support/CrashClock.h"

namespace Toveld::Testing {

class DurableImage {
 public:
  // One file: the bytes it had at its last sync.
  struct Node;
  using NodeRef = std::shared_ptr<Node>;

  // Every file of `folder` as it is now, taken as durable.
  DurableImage(Directory& folder, std::shared_ptr<CrashClock> clock);

  // The file `name` opened for writing: created, or the existing one
  // emptied (its durable bytes unchanged until it is synced).
  NodeRef Created(const WString& name);
  // The file `name` of `folder` opened for reading.
  NodeRef Opened(Directory& folder, const WString& name);
  // After a successful rename of `from` to `to` (replacing `to`).
  void Renamed(const WString& from, const WString& to);
  // After a deletion; `folder` tells whether the name is gone already (an
  // FSDirectory keeps a file that is still open until it is released).
  void Deleted(Directory& folder, const WString& name);
  void DeletedAll();
  // After `file`, of `node`, was synced: its bytes now are durable.
  void FileSynced(const NodeRef& node, File& file);
  // After `folder` was synced: its names now are durable.
  void FolderSynced(Directory& folder);

  // Makes `folder` what the crash left: every file deleted, then the
  // durable ones written back. REQUIRES: nothing else uses the folder.
  void Restore(Directory& folder);

  CrashClock& Clock() const { return *clock_; }

 private:
  using Table = std::unordered_map<WString, NodeRef, WideStringHash, std::equal_to<>>;

  // The node of a file met without having been seen made. REQUIRES: lock.
  NodeRef AdoptLocked(Directory& folder, const WString& name);

  const std::shared_ptr<CrashClock> clock_;
  mutable std::mutex mutex_;
  Table names_;    // the folder now
  Table durable_;  // the folder at its last sync
};

}  // namespace Toveld::Testing
