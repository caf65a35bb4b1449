// The index manager's partition changes (adding, deleting, rebalancing)
// and its side of delta packages.
#include <algorithm>
#include <string>
#include <vector>

#include "index/partition/DeletedUrlJournal.h"
#include "index/partition/IndexManager.h"
#include "index/merge/SegmentMerger.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

// Every opened partition taking part in a rebalance, held (update hold,
// status 0x08) until the rebalance has ended, on every path.
struct IndexManager::RebalanceHolds {
  // One open partition as this rebalance sees it. The reference keeps the partition alive for the
  // unlock in the destructor, and the copied mark decides whether it receives documents or ends
  // empty.
  struct Held {
    int32_t key;
    Ref<PartitionManager> partition;
    bool marked;
    // Its turn to be replaced has come (ReplaceSegments may have failed
    // part way, or not been reached when the merge failed).
    bool replaced = false;
  };
  RebalanceHolds() = default;
  // Not copyable, because the destructor of a copy would release the same holds a second time.
  RebalanceHolds(const RebalanceHolds&) = delete;
  RebalanceHolds& operator=(const RebalanceHolds&) = delete;
  ~RebalanceHolds() {
    for (Held& held : partitions) held.partition->UnlockPartition(PartitionManager::kRebalanceBit);
  }
  std::vector<Held> partitions;
};

void IndexManager::AddPartition(const WString& path) {
  {
    WriteGuard guard(partitionLock_);
    // Only opened partitions count against the limit, so inactive records in the map do not use it
    // up.
    if (OpenedCount() >= kMaxPartitions) {
      throw ServerRuntimeError::WithText(
          kErrorInternal, FormatWide(u"The partition in %ls is not added: a collection has at most %d partitions", path,
                        kMaxPartitions));
    }
    // The key is used up even when the opening below fails, so no later partition can get a key
    // that was given out before.
    const int32_t key = nextKey_++;
    PartitionRecord& record = partitions_[key];
    record.directoryPath = path;
    try {
      Ref<Directory> directory = settings_->System->OpenDirectory(path);
      // Kept apart from the record because a rebalance creates and deletes its lock file through
      // this directory.
      if (key == 0) firstDirectory_ = directory;
      Ref<PartitionManager> partition = MakeRef<PartitionManager>(directory, prefix_, settings_, key, false);
      partition->AddChangeListener(this);
      record.partition = partition;
      record.active = true;
      {
        MutexGuard heapGuard(heapLock_);
        PushHeap(partition->GetDocumentCount(), key);
        heapCondition_.Signal();
      }
      // The new record is already in the map, so the divisor is at least 1. A budget of 2000 over
      // three map entries gives each opened partition 666, the remainder being dropped.
      const auto minMergeDocs = static_cast<int32_t>(static_cast<uint32_t>(mergeBudget_) / partitions_.size());
      for (const auto& [k, opened] : OpenedPartitions()) opened->SetMinMergeDocs(minMergeDocs);
    } catch (const ServerRuntimeError& e) {
      OutputToLog(1, "The partition in %ls cannot be opened.  (%ls[%d])", path, e.message, e.code);
    }
  }
  // Comes after the write guard's block because the reader lock ranks before the partition lock.
  DropCombinedIndex();
}

// Works in three steps under the exclusive add gate: mark the listed records, let RebalanceHeld
// move the documents of the marked partitions into the others, then erase the marked records. The
// marks carry the choice from one step to the next, so every failure path has to clear them, or a
// later rebalance would empty those partitions.
void IndexManager::DeletePartitions(const std::vector<int32_t>& ids) {
  ExclusiveGuard gate(addGate_);
  bool rebalance = false;
  partitionLock_.WriteLock();
  try {
    for (const int32_t id : ids) {
      const auto it = partitions_.find(id);
      // An unknown key is passed over, and a key listed twice just sets its mark again.
      if (it == partitions_.end()) continue;
      // The settings list never stores the first folder: the collection's
      // own index folder comes back as the first partition when it loads.
      if (it == partitions_.begin()) {
        throw ServerRuntimeError::WithText(
            kErrorInternal, FormatWide(u"Partition %d holds the collection's index folder and cannot be deleted", id));
      }
      it->second.markedForDeletion = true;
      // An inactive record has no opened partition whose documents could be moved, so a list
      // naming only such records is erased without a rebalance.
      rebalance = rebalance || it->second.active;
    }
    const bool kept = std::any_of(partitions_.begin(), partitions_.end(), [](const auto& entry) {
      return entry.second.active && !entry.second.markedForDeletion;
    });
    if (rebalance && !kept) {
      throw ServerRuntimeError::WithText(
          kErrorInternal, u"Not every open partition can be deleted: their documents need a partition to move to");
    }
  } catch (...) {
    // An id late in the list can be refused after earlier ones were marked, so all the marks are
    // cleared.
    for (auto& [key, record] : partitions_) record.markedForDeletion = false;
    partitionLock_.WriteUnlock();
    throw;
  }
  // The rebalance only reads the map, so shared access is enough and other readers of the map can
  // go on during the merge.
  partitionLock_.WriteToRead();
  try {
    if (rebalance) RebalanceHeld();
  } catch (...) {
    partitionLock_.ReadUnlock();
    {
      // Clearing the marks changes the records, which takes the exclusive lock; the shared hold
      // was given up just before.
      WriteGuard guard(partitionLock_);
      for (auto& [key, record] : partitions_) record.markedForDeletion = false;
    }
    DropCombinedIndex();
    throw;
  }
  partitionLock_.ReadUnlock();
  std::vector<Ref<PartitionManager>> removed;
  {
    WriteGuard guard(partitionLock_);
    for (auto it = partitions_.begin(); it != partitions_.end();) {
      if (it->second.markedForDeletion) {
        if (it->second.partition) removed.push_back(std::move(it->second.partition));
        it = partitions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  DropCombinedIndex();
  // The removed partitions go (flushing their empty lists) outside every
  // lock of the index manager.
  removed.clear();
}

void IndexManager::ReBalance() {
  ExclusiveGuard gate(addGate_);
  struct DropAtEnd {
    IndexManager& manager;
    // Runs on success and on failure. Declared before the read guard, this object is destroyed
    // after it, so the partition lock is free again when the combined index is dropped.
    ~DropAtEnd() { manager.DropCombinedIndex(); }
  } dropAtEnd{*this};
  ReadGuard guard(partitionLock_);
  RebalanceHeld();
}

// Collects the segments of all open partitions as one sequence in key order, then cuts it into
// consecutive windows, one new segment for each receiving partition. Until the lock file is
// deleted, any failure in the replacing loop or the checks after it leads to a roll-back; after
// that the new lists stand.
void IndexManager::RebalanceHeld() {
  RebalanceHolds holds;
  // Declared after the holds and so destroyed before them: the merger is gone before the
  // partitions are unlocked.
  SegmentMerger merger;
  int64_t total = 0;
  int32_t unmarked = 0;
  for (const auto& [key, record] : partitions_) {
    if (!record.active) continue;
    record.partition->LockPartition(PartitionManager::kRebalanceBit);
    holds.partitions.push_back({key, record.partition, record.markedForDeletion});
    // Partitions marked for deletion are counted too, since their documents must fit into the
    // windows of the others.
    total += record.partition->CollectSegments(merger);
    if (!record.markedForDeletion) ++unmarked;
  }
  if (holds.partitions.empty()) return;
  if (unmarked == 0) {
    throw ServerRuntimeError::WithText(kErrorInternal, u"A rebalance needs a partition that is not being deleted");
  }
  if (!firstDirectory_) {
    throw ServerRuntimeError::WithText(kErrorInternal, u"The collection's index folder is not open: no rebalance without it");
  }
  const WString lockName(kRebalanceLockName);
  if (firstDirectory_->FileExists(lockName)) {
    // Kept by an opening that could not roll every partition back.
    throw ServerRuntimeError::WithText(
        kErrorInternal, FormatWide(u"%ls is still there: a partition of an earlier rebalance is not rolled back yet", lockName));
  }
  // The added 1 makes the windows cover the total despite the integer division. With 10 documents
  // and 3 partitions the share is 4, giving 4, 4 and 2.
  const int64_t share = total / unmarked + 1;
  // The lock file must be durable before the first list is replaced, so that an opening after a
  // crash can tell that a roll-back is due.
  firstDirectory_->CreateOutput(lockName)->Close();
  if (!firstDirectory_->Sync()) {
    firstDirectory_->DeleteFile(lockName);
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot make %ls durable", lockName));
  }
  {
    MutexGuard heapGuard(heapLock_);
    heap_.clear();
    try {
      int64_t position = 0;
      // Where the next window starts. With sources of 7 and 3 live documents and two receivers,
      // the share is 6: the first window ends inside source 0, and the second takes its last
      // document and then the 3 of source 1.
      int32_t source = 0;
      int32_t document = 0;
      for (RebalanceHolds::Held& held : holds.partitions) {
        PartitionManager& partition = *held.partition;
        held.replaced = true;
        // The position advances by whole shares, not by documents written. With 3 documents and 3
        // partitions the share is 2, so the third partition finds position 4 and gets an empty
        // list.
        if (held.marked || position >= total) {
          partition.ReplaceSegments(WString(), 0);
        } else {
          const WString name = partition.ClaimSegmentName();
          const bool written =
              merger.Merge(partition.GetDirectory(), name, source, document,
                           static_cast<int32_t>(std::min<int64_t>(share, SegmentMerger::kAllDocuments)));
          if (written) {
            source = merger.GetSourceReached();
            document = merger.GetDocumentReached();
          }
          partition.ReplaceSegments(name, written ? merger.GetDocumentsWritten() : 0);
          position += share;
        }
        // The entries are appended unordered and arranged after the loop. A marked partition stays
        // out, so that no add can choose it.
        if (!held.marked) heap_.emplace_back(partition.GetDocumentCount(), held.key);
      }
      // The windows are sized from the segments' counts. Were a count to
      // disagree with the document states, the last window would end before
      // the last live document, and committing would drop what it left.
      if (merger.HasDocumentsFrom(source, document)) {
        throw ServerRuntimeError::WithText(
            kErrorInternal, u"The rebalance windows left live documents behind in their sources; nothing is committed");
      }
      ArrangeHeap();
      // Once the lock file is gone, the new lists stand whatever happens to
      // the process.
      if (!firstDirectory_->DeleteFile(lockName) || !firstDirectory_->Sync()) {
        throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot delete %ls", lockName));
      }
    } catch (...) {
      // Still under the heap lock, which the roll-back needs to refill the heap.
      RollBackRebalance(holds);
      throw;
    }
    heapCondition_.Broadcast();
  }
  for (const RebalanceHolds::Held& held : holds.partitions) {
    // The old segments are what a roll-back returns to, so they are given up only after the lock
    // file is gone. Those of a marked partition are left in its folder.
    if (!held.marked) held.partition->CommitOldSegments();
  }
}

// Goes through the partitions in reverse order and tries each one even if another fails, so that
// as many as possible return to their old lists. REQUIRES: the heap lock.
void IndexManager::RollBackRebalance(RebalanceHolds& holds) {
  bool rolledBack = true;
  for (auto held = holds.partitions.rbegin(); held != holds.partitions.rend(); ++held) {
    if (!held->replaced) continue;
    try {
      held->partition->RollBackReplacedSegments();
    } catch (const ServerRuntimeError& e) {
      rolledBack = false;
      OutputToLog(1, "Partition %d could not be rolled back after a failed rebalance.  (%ls[%d])", held->key,
                  e.message, e.code);
    }
  }
  // Every partition takes adds again, with what it now holds.
  heap_.clear();
  for (const RebalanceHolds::Held& held : holds.partitions) {
    // Marked partitions go back in as well, because their deletion does not take place.
    heap_.emplace_back(held.partition->GetDocumentCount(), held.key);
  }
  ArrangeHeap();
  heapCondition_.Broadcast();
  const WString lockName(kRebalanceLockName);
  if (!rolledBack) {
    OutputToLog(1, "%ls is kept: the next opening rolls the partitions back", lockName);
  } else if (firstDirectory_->FileExists(lockName) &&
             (!firstDirectory_->DeleteFile(lockName) || !firstDirectory_->Sync())) {
    OutputToLog(1, "%ls could not be deleted after the rebalance was rolled back", lockName);
  }
}

void IndexManager::WriteMergedCopy(const Ref<Directory>& target, int32_t first) {
  ReadGuard guard(partitionLock_);
  const std::vector<std::pair<int32_t, Ref<PartitionManager>>> opened = OpenedPartitions();
  if (opened.size() > 1) {
    throw ServerRuntimeError::WithText(
        kErrorInternal, u"The index part of a delta package is only written for a collection with one partition");
  }
  // At most one entry is left here; with no open partition nothing is written.
  for (const auto& [key, partition] : opened) partition->WriteMergedCopy(target, first);
}

bool IndexManager::ExportDeletedUrls(const Ref<Directory>& target, int32_t time) {
  std::vector<std::string> words;
  bool journalled = false;
  {
    ReadGuard guard(partitionLock_);
    for (const auto& [key, partition] : OpenedPartitions()) {
      if (partition->ListDeletedUrls(time, words)) journalled = true;
    }
  }
  // A journal without matching words still produces a file, yet the answer is then false.
  if (!journalled) return false;
  WriteDeletedWords(*target, words);
  return !words.empty();
}

void IndexManager::ImportDeletedUrls(const Ref<Directory>& source) {
  // Capturing the reference is sound because FanOut returns only after its jobs have ended.
  FanOut(u"PartitionManager::ImportDeletedUrls", [&source](PartitionManager& partition) {
    partition.ImportDeletedUrls(source);
  });
  // The combined index counts its live documents once.
  DropCombinedIndex();
}

void IndexManager::ReloadSegments(const WString& path) {
  {
    ReadGuard guard(partitionLock_);
    const std::vector<std::pair<int32_t, Ref<PartitionManager>>> opened = OpenedPartitions();
    if (opened.empty()) {
      throw ServerRuntimeError::WithText(kErrorInternal, u"The collection has no open partition to take the package's segments");
    }
    // The list is in key order, so this is the open partition with the lowest key.
    opened.front().second->ReloadSegments(path);
  }
  DropCombinedIndex();
}

}  // namespace Toveld
