/*
 * Redistributes live documents by running one merge over the segments of all members and cutting
 * its output into windows. The constructor feeds the merger in member order and adds up total_,
 * Begin puts the lock file down, and Replace gives each member its window or an empty list.
 * Deleting the lock file divides the two endings: Commit drops the previous segments after it,
 * while RollBack restores the kept lists when Replace raised.
 */
#include "index/partition/Rebalance.h"

#include <algorithm>

#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

Rebalance::Rebalance(const std::vector<Member>& members, Ref<Directory> indexFolder)
    : indexFolder_(std::move(indexFolder)) {
  held_.reserve(members.size());
  for (const Member& member : members) {
    Held& held = held_.emplace_back(Held{member.key, member.partition, member.leaving, nullptr, nullptr});
    // The hold is taken before the next line copies the list, so the list that is merged is still
    // the one that gets replaced.
    held.hold = std::make_unique<PartitionManager::LockScope>(*held.partition, PartitionManager::kRebalanceBit);
    held.replacement = std::make_unique<SegmentListReplacement>(*held.partition);
    total_ += held.replacement->CollectSources(merger_);
    if (!held.leaving) ++staying_;
  }
}

void Rebalance::Begin() {
  if (staying_ == 0) {
    throw ServerRuntimeError::WithText(kErrorInternal, u"A rebalance needs a partition that is not being deleted");
  }
  if (!indexFolder_) {
    throw ServerRuntimeError::WithText(kErrorInternal, u"The collection's index folder is not open: no rebalance without it");
  }
  const WString lockName(kLockName);
  // Creating the file over an existing one would let this run delete a marker that the earlier
  // rebalance still needs.
  if (indexFolder_->FileExists(lockName)) {
    // Kept by an opening that could not roll every partition back.
    throw ServerRuntimeError::WithText(
        kErrorInternal, FormatWide(u"%ls is still there: a partition of an earlier rebalance is not rolled back yet", lockName));
  }
  indexFolder_->CreateOutput(lockName)->Close();
  if (!indexFolder_->Sync()) {
    indexFolder_->DeleteFile(lockName);
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot make %ls durable", lockName));
  }
}

void Rebalance::Replace() {
  // Adding 1 keeps the windows from falling short of the total: 10 documents over 3 staying
  // members give a share of 4 and windows of 4, 4 and 2. With 4 documents over 4 members the share
  // is 2, so the last two members end empty.
  const int64_t share = total_ / staying_ + 1;
  int64_t position = 0;
  int32_t source = 0;
  int32_t document = 0;
  for (Held& held : held_) {
    PartitionManager& partition = *held.partition;
    if (held.leaving || position >= total_) {
      held.replacement->Replace(WString(), 0);
    } else {
      const WString name = partition.ClaimSegmentName();
      const bool written = merger_.Merge(partition.GetDirectory(), name, source, document,
                                         static_cast<int32_t>(std::min<int64_t>(share, SegmentMerger::kAllDocuments)));
      // source and document mark where the next window starts. A window that wrote nothing leaves
      // them alone, and its member gets an empty list.
      if (written) {
        source = merger_.GetSourceReached();
        document = merger_.GetDocumentReached();
      }
      held.replacement->Replace(name, written ? merger_.GetDocumentsWritten() : 0);
      position += share;
    }
  }
  // The windows are sized from the segments' counts. Were a count to
  // disagree with the document states, the last window would end before
  // the last live document, and committing would drop what it left.
  if (merger_.HasDocumentsFrom(source, document)) {
    throw ServerRuntimeError::WithText(
        kErrorInternal, u"The rebalance windows left live documents behind in their sources; nothing is committed");
  }
  // Once the lock file is gone, the new lists stand whatever happens to
  // the process.
  const WString lockName(kLockName);
  if (!indexFolder_->DeleteFile(lockName) || !indexFolder_->Sync()) {
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot delete %ls", lockName));
  }
}

void Rebalance::RollBack() {
  bool rolledBack = true;
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
    // Caught per member, so that one failure does not keep the remaining partitions from going
    // back.
    try {
      held->replacement->RollBack();
    } catch (const ServerRuntimeError& e) {
      rolledBack = false;
      OutputToLog(1, "Partition %d could not be rolled back after a failed rebalance.  (%ls[%d])", held->key,
                  e.message, e.code);
    }
  }
  const WString lockName(kLockName);
  // Replace may have deleted the lock file and then failed to sync the folder, so a missing file
  // is no error here.
  if (!rolledBack) {
    OutputToLog(1, "%ls is kept: the next opening rolls the partitions back", lockName);
  } else if (indexFolder_->FileExists(lockName) && (!indexFolder_->DeleteFile(lockName) || !indexFolder_->Sync())) {
    OutputToLog(1, "%ls could not be deleted after the rebalance was rolled back", lockName);
  }
}

void Rebalance::Commit() {
  // Runs only after Replace has returned: as long as the lock file exists, an opening needs the
  // previous segments to roll back to.
  for (const Held& held : held_) {
    if (!held.leaving) held.replacement->Commit();
  }
}

}  // namespace Toveld

