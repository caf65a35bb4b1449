// Rebalance: one redistribution of a collection's live documents over its
// partitions. The partitions, in key order, take total / staying + 1
// documents each until the documents run out, keeping their order;
// partitions that leave end empty. Every partition's list is replaced
// through a SegmentListReplacement while the lock file kLockName exists in
// the collection's index folder, so that an opening after an interruption
// rolls the partitions back (see PartitionManager's constructor).
//
// Use: construct (takes every partition's update hold), Begin, Replace,
// then Commit; after a failure of Replace, RollBack. The holds are given
// back when the object is destroyed, on every path.
//
// Ownership: holds the partitions and the index folder it is given.
// Thread-safety: one thread; the caller keeps adds away from the
// partitions (the index manager's add gate) while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "index/merge/SegmentMerger.h"
#include "index/partition/PartitionManager.h"
#include "index/partition/SegmentListReplacement.h"
#include "runtime/Directory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class Rebalance {
 public:
  // The file in the collection's index folder while lists are replaced.
  static constexpr WStringView kLockName = u"ReBalance.Lock";

  struct Member {
    // The partition's key, named in log lines.
    int32_t key;
    Ref<PartitionManager> partition;
    // Leaves the collection: gives its documents away and takes none.
    bool leaving;
  };

  // Takes the update hold of every member in order (status 0x08) and adds
  // its segments, those in memory too, to the merge.
  Rebalance(const std::vector<Member>& members, Ref<Directory> indexFolder);
  Rebalance(const Rebalance&) = delete;
  Rebalance& operator=(const Rebalance&) = delete;

  // Creates the lock file durably. Raises 3, changing nothing, when every
  // member leaves, when there is no index folder, or when the lock file is
  // still there (an earlier rebalance not rolled back yet); 14 when the
  // lock file is not durable (it is deleted again). REQUIRES: members.
  void Begin();
  // Merges each staying member's share into a new segment of its folder
  // and replaces every member's list, then deletes the lock file: from
  // then on the new lists stand. Raises the merge's and the files' errors
  // (12, 14, 15), and 3 when the shares did not take every live document of
  // the sources (counts that disagree with the document states), checked
  // before the lock file goes. On any raise, call RollBack.
  void Replace();
  // Puts every replaced member's list back, the last first, and deletes the
  // lock file once all went back (it stays otherwise, for the next opening).
  // Failures are logged, never raised.
  void RollBack();
  // Ends the replacement of the staying members: their previous segments
  // go. The leaving members keep their previous lists and segments on disk.
  void Commit();

 private:
  struct Held {
    int32_t key;
    Ref<PartitionManager> partition;
    bool leaving;
    // Declared first: the list's transaction ends before the hold goes.
    std::unique_ptr<PartitionManager::LockScope> hold;
    std::unique_ptr<SegmentListReplacement> replacement;
  };

  std::vector<Held> held_;
  const Ref<Directory> indexFolder_;
  SegmentMerger merger_;
  // The live documents of every source.
  int64_t total_ = 0;
  int32_t staying_ = 0;
};

}  // namespace Toveld
