// The index manager's partition changes (adding, deleting, rebalancing)
// and its side of delta packages.
#include <algorithm>
#include <string>
#include <vector>

#include "index/partition/DeletedUrlJournal.h"
#include "index/partition/IndexManager.h"
#include "index/partition/Rebalance.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

Ref<Directory> IndexManager::OpenPartitionDirectory(const WString& path) { return MakeFSDirectory(path, false); }

void IndexManager::AddPartition(const WString& path) {
  {
    WriteGuard guard(partitionLock_);
    if (OpenedCount() >= kMaxPartitions) {
      throw ServerRuntimeError::WithText(
          kErrorInternal, FormatWide(u"The partition in %ls is not added: a collection has at most %d partitions", path,
                        kMaxPartitions));
    }
    const int32_t key = nextKey_++;
    PartitionRecord& record = partitions_[key];
    record.directoryPath = path;
    try {
      Ref<Directory> directory = OpenPartitionDirectory(path);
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
      const auto minMergeDocs = static_cast<int32_t>(static_cast<uint32_t>(mergeBudget_) / partitions_.size());
      for (const auto& [k, opened] : OpenedPartitions()) opened->SetMinMergeDocs(minMergeDocs);
    } catch (const ServerRuntimeError& e) {
      OutputToLog(1, "The partition in %ls cannot be opened.  (%ls[%d])", path, e.message, e.code);
    }
  }
  DropCombinedIndex();
}

void IndexManager::DeletePartitions(const std::vector<int32_t>& ids) {
  ExclusiveGuard gate(addGate_);
  bool rebalance = false;
  partitionLock_.WriteLock();
  try {
    for (const int32_t id : ids) {
      const auto it = partitions_.find(id);
      if (it == partitions_.end()) continue;
      // The settings list never stores the first folder: the collection's
      // own index folder comes back as the first partition when it loads.
      if (it == partitions_.begin()) {
        throw ServerRuntimeError::WithText(
            kErrorInternal, FormatWide(u"Partition %d holds the collection's index folder and cannot be deleted", id));
      }
      it->second.markedForDeletion = true;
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
    for (auto& [key, record] : partitions_) record.markedForDeletion = false;
    partitionLock_.WriteUnlock();
    throw;
  }
  partitionLock_.WriteToRead();
  try {
    if (rebalance) RebalanceHeld();
  } catch (...) {
    partitionLock_.ReadUnlock();
    {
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
    ~DropAtEnd() { manager.DropCombinedIndex(); }
  } dropAtEnd{*this};
  ReadGuard guard(partitionLock_);
  RebalanceHeld();
}

void IndexManager::RebalanceHeld() {
  std::vector<Rebalance::Member> members;
  for (const auto& [key, record] : partitions_) {
    if (record.active) members.push_back({key, record.partition, record.markedForDeletion});
  }
  if (members.empty()) return;
  Rebalance rebalance(members, firstDirectory_);
  rebalance.Begin();
  {
    MutexGuard heapGuard(heapLock_);
    heap_.clear();
    try {
      rebalance.Replace();
    } catch (...) {
      rebalance.RollBack();
      // Every partition takes adds again, with what it now holds.
      heap_.clear();
      for (const Rebalance::Member& member : members) {
        heap_.emplace_back(member.partition->GetDocumentCount(), member.key);
      }
      ArrangeHeap();
      heapCondition_.Broadcast();
      throw;
    }
    for (const Rebalance::Member& member : members) {
      if (!member.leaving) heap_.emplace_back(member.partition->GetDocumentCount(), member.key);
    }
    ArrangeHeap();
    heapCondition_.Broadcast();
  }
  rebalance.Commit();
}

void IndexManager::WriteMergedCopy(const Ref<Directory>& target, int32_t first) {
  ReadGuard guard(partitionLock_);
  const std::vector<std::pair<int32_t, Ref<PartitionManager>>> opened = OpenedPartitions();
  if (opened.size() > 1) {
    throw ServerRuntimeError::WithText(
        kErrorInternal, u"The index part of a delta package is only written for a collection with one partition");
  }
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
  if (!journalled) return false;
  WriteDeletedWords(*target, words);
  return !words.empty();
}

void IndexManager::ImportDeletedUrls(const Ref<Directory>& source) {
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
    opened.front().second->ReloadSegments(path);
  }
  DropCombinedIndex();
}

}  // namespace Toveld
