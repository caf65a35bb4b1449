// SegmentListReplacement: one partition's side of a rebalance, a
// transaction over its segment list. Made under the partition's update
// hold, it keeps the list as it is (the segments still in memory too);
// Replace puts one new segment in its place on disk and in memory, keeping
// the previous segments file as prefix + "0segments.old" so that an
// interrupted rebalance is rolled back at the next opening; then Commit or
// RollBack ends it.
//
// Ownership: borrows the partition, which must outlive it.
// Thread-safety: REQUIRES the partition's update hold from construction to
// the end of Commit or RollBack; each swap of the list in memory takes the
// partition's list lock and exclusive mode itself.
#pragma once

#include <cstdint>
#include <vector>

#include "index/segment/Segment.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"

namespace Toveld {

class PartitionManager;
class SegmentMerger;

class SegmentListReplacement {
 public:
  // Keeps the partition's current list.
  explicit SegmentListReplacement(PartitionManager& partition);
  SegmentListReplacement(const SegmentListReplacement&) = delete;
  SegmentListReplacement& operator=(const SegmentListReplacement&) = delete;

  // Adds every segment of the kept list (those in memory too) to `merger`
  // as a source, and answers their live documents.
  int32_t CollectSources(SegmentMerger& merger) const;
  // Replaces the list by one segment `name` of the partition's folder
  // holding `documents` documents (no segment when 0): saves the segments
  // file as the ".old", swaps the list in memory (the cached index goes
  // with the kept list) and writes the new one.
  // The kept segments are not marked: their files stay. Raises the errors
  // of opening the segment (nothing changed then, nothing to roll back) and
  // of the file operations (14); when the list has not been swapped yet,
  // the files of `name` are deleted. After any other failure, RollBack puts
  // the kept list back.
  void Replace(const WString& name, int32_t documents);
  // Ends the rebalance: deletes the segments the ".old" lists and that
  // file, lets the kept segments still in memory go (the replacement holds
  // copies of their documents), and drops the cached index. Done on any
  // state: an ".old" left from before goes too.
  void Commit();
  // Undoes Replace in the running process: the ".old" becomes the segments
  // file again, the kept list (with its segments in memory) comes back, the
  // replacing segment is marked for deletion and the cached index dropped.
  // Nothing happens when Replace was not reached. Raises 14 when the saved
  // file cannot be put back (nothing changed in memory then; the next
  // opening with roll-back does it).
  void RollBack();

 private:
  PartitionManager& partition_;
  std::vector<Ref<Segment>> kept_;
  int32_t keptAdded_;
  // Replace has begun and neither Commit nor RollBack ended it.
  bool replacing_ = false;
};

}  // namespace Toveld
