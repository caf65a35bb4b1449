/*
 * Swaps a partition's segment list for at most one merged segment, and can undo that. kept_ shares
 * ownership of the previous segments, so they outlive the swap in memory, and replacing_ tells
 * RollBack whether there is anything to undo. Replace saves the old file before it touches the
 * list in memory, and RollBack likewise restores the file first.
 */
#include "index/partition/SegmentListReplacement.h"

#include <algorithm>

#include "index/merge/SegmentMerger.h"
#include "index/partition/PartitionManager.h"
#include "runtime/Log.h"

namespace Toveld {

SegmentListReplacement::SegmentListReplacement(PartitionManager& partition)
    : partition_(partition), kept_(partition.segments_), keptAdded_(partition.addedSegments_) {}

int32_t SegmentListReplacement::CollectSources(SegmentMerger& merger) const {
  int32_t documents = 0;
  for (const Ref<Segment>& segment : kept_) {
    merger.AddSource(segment);
    documents += segment->GetNumberOfDocuments();
  }
  return documents;
}

void SegmentListReplacement::Replace(const WString& name, int32_t documents) {
  PartitionManager& partition = partition_;
  Ref<Segment> replacement;
  if (documents != 0) {
    replacement = MakeRef<Segment>(name, partition.directory_, partition.settings_->AttributeManager, false);
  }
  bool swapped = false;
  try {
    // Set before the first file operation: if SaveAsOld renames the list but cannot sync the
    // folder, RollBack must still put the ".old" back.
    replacing_ = true;
    partition.list_.SaveAsOld(partition.segmentCounter_);
    {
      MutexGuard listGuard(partition.listLock_);
      ExclusiveHold exclusive(partition.operationLock_);
      partition.segments_.clear();
      if (replacement) partition.segments_.push_back(std::move(replacement));
      partition.documentCount_ = documents;
      partition.addedSegments_ = 0;
      // An index cached over the kept list would outlive the swap.
      partition.DropCachedIndex();
      swapped = true;
    }
    partition.WriteSegments();
  } catch (...) {
    // Once swapped, the partition's list holds the new segment, so its files stay until RollBack
    // marks it for deletion.
    if (!swapped && documents != 0) {
      // Nothing refers to the new segment yet.
      replacement = nullptr;
      Segment::DeleteFiles(*partition.directory_, name);
    }
    throw;
  }
}

void SegmentListReplacement::Commit() {
  PartitionManager& partition = partition_;
  MutexGuard listGuard(partition.listLock_);
  partition.list_.CommitOld();
  // The kept segments still in memory were copied by the rebalance.
  for (const Ref<Segment>& segment : kept_) {
    if (segment->GetDirectory().get() == partition.memoryDirectory_.get()) segment->MarkForDeletion();
  }
  kept_.clear();
  replacing_ = false;
  partition.DropCachedIndex();
}

void SegmentListReplacement::RollBack() {
  PartitionManager& partition = partition_;
  MutexGuard listGuard(partition.listLock_);
  if (!replacing_) return;
  // Without an ".old" the segments file was not renamed and is still in place. A raise here leaves
  // kept_ and replacing_ untouched.
  if (partition.list_.HasOldList()) partition.list_.PutOldBack();
  std::vector<Ref<Segment>> replacement;
  {
    ExclusiveHold exclusive(partition.operationLock_);
    replacement.swap(partition.segments_);
    partition.segments_.swap(kept_);
    partition.addedSegments_ = keptAdded_;
    partition.RecountDocuments();
  }
  for (const Ref<Segment>& segment : replacement) {
    // When Replace failed before its swap, the list taken out holds the kept segments themselves.
    // They are in use again and must not be marked.
    if (std::find(partition.segments_.begin(), partition.segments_.end(), segment) == partition.segments_.end()) {
      segment->MarkForDeletion();
    }
  }
  replacing_ = false;
  partition.DropCachedIndex();
  OutputToLog(1, "Partition %d: the replaced list was rolled back", partition.partitionId_);
}

}  // namespace Toveld
