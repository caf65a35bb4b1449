#include "index/partition/IndexManager.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "index/DocumentInterfaces.h"
#include "index/format/FingerprintTable.h"
#include "index/multi/MultipleIndexProcessing.h"
#include "index/partition/DeletedUrlJournal.h"
#include "index/partition/PurgeMark.h"
#include "index/partition/Rebalance.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// The heap keeps the smallest document count on top.
bool HeapOrder(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first > b.first; }

}  // namespace

IndexManager::IndexManager(IndexSettings* settings, SharedThreadPool& pool) : settings_(settings), pool_(pool) {}

IndexManager::~IndexManager() {
  // Every job that nobody waits for ends (or is abandoned) first: they use
  // this object, its partitions and the collection's log.
  pending_.WaitNone();
  try {
    Flush(false);
  } catch (const ServerRuntimeError& e) {
    OutputToLog(1, "The index could not be flushed when it was closed.  (%ls[%d])", e.message, e.code);
  } catch (const std::exception& e) {
    OutputToLog(1, "The index could not be flushed when it was closed.  (%s)", e.what());
  }
  std::map<int32_t, PartitionRecord> records;
  {
    WriteGuard guard(partitionLock_);
    records.swap(partitions_);
  }
  // Each partition flushes once more as it goes; a merge then calls back.
  records.clear();
}

std::vector<std::pair<int32_t, Ref<PartitionManager>>> IndexManager::OpenedPartitions() const {
  std::vector<std::pair<int32_t, Ref<PartitionManager>>> opened;
  for (const auto& [key, record] : partitions_) {
    if (record.active) opened.emplace_back(key, record.partition);
  }
  return opened;
}

int32_t IndexManager::OpenedCount() const {
  return static_cast<int32_t>(
      std::count_if(partitions_.begin(), partitions_.end(), [](const auto& entry) { return entry.second.active; }));
}

void IndexManager::PushHeap(int32_t documents, int32_t key) {
  heap_.emplace_back(documents, key);
  std::push_heap(heap_.begin(), heap_.end(), HeapOrder);
}

void IndexManager::ArrangeHeap() { std::make_heap(heap_.begin(), heap_.end(), HeapOrder); }

void IndexManager::DropCombinedIndex() {
  MutexGuard guard(readerLock_);
  combinedIndex_ = nullptr;
}

int32_t IndexManager::AddDocument(IDocumentBase* document) {
  MethodTrace trace(u"IndexManager::AddDocument");
  if (document == nullptr) throw ServerRuntimeError(kErrorNullArgument, u"IndexManager::AddDocument");
  const WChar* url = nullptr;
  if (!document->GetAttribute(u"__url", &url)) {
    OutputToLog(2, "Attempting to add document without a URL.  Document Rejected");
    return kAddNoUrl;
  }
  const WString urlText(url);
  // The document is entered among the accepted ones before the index is
  // asked: a copy checked meanwhile finds this one there, and an accepted
  // one that leaves them meanwhile is in the index read below. The adds of
  // one URL are checked one after the other from here until the document
  // is handed to a partition.
  const uint64_t content = document->GetFingerprint();
  const AcceptedContents::Found found =
      accepted_.Enter(!settings_->AllowDuplicateDocuments && content != kNoContentFingerprint, content,
                      UrlFingerprint(urlText), UrlFingerprint(ToLower(urlText)));
  const AcceptedContents::Match match = found.match;
  bool entered = true;
  const AcceptedContents::Ticket ticket = found.ticket;
  bool gateHeld = false;
  // Until a job owns the document, a failure gives the gate and the entry
  // back.
  struct AddRelease {
    SharedExclusiveLock& gate;
    bool& held;
    AcceptedContents& accepted;
    bool& entered;
    AcceptedContents::Ticket ticket;
    ~AddRelease() {
      if (held) gate.UnlockShared();
      if (entered) accepted.Withdraw(ticket);
    }
  } addRelease{addGate_, gateHeld, accepted_, entered, ticket};
  if (match == AcceptedContents::Match::kSameUrl) return kAddUnchanged;

  // An indexed or accepted URL takes its new content even when another
  // document holds it; once its old copy is gone the check no longer sees
  // the URL.
  bool urlIndexed = false;
  if (found.sameUrl) {
    urlIndexed = true;
    ReplaceAccepted(*found.sameUrl, urlText);
  }
  for (;;) {
    if (Ref<IIndex> index = GetIndexReader()) {
      switch (index->CheckDocument(*document)) {
        case kDocumentUnchanged:
          return kAddUnchanged;
        case kContentIndexedElsewhere:
          return kAddDuplicate;
        case kUrlIndexedContentChanged:
        case kUrlIndexedContentOfAnother:
          urlIndexed = true;
          RemoveDocument(urlText);
          break;
        default:
          break;
      }
    }
    if (!urlIndexed && match == AcceptedContents::Match::kOtherUrl) return kAddDuplicate;
    {
      ReadGuard guard(partitionLock_);
      if (OpenedCount() == 0) {
        throw ServerRuntimeError::WithText(kErrorInternal, u"The collection has no open partition to take the document");
      }
    }
    if (!gateHeld) {
      addGate_.LockShared();
      gateHeld = true;
    }
    int32_t key;
    {
      MutexGuard guard(heapLock_);
      while (heap_.empty()) heapCondition_.Wait(heapLock_);
      key = TakeFromHeap().second;
    }
    Ref<PartitionManager> partition;
    {
      ReadGuard guard(partitionLock_);
      const auto it = partitions_.find(key);
      if (it != partitions_.end() && it->second.active) partition = it->second.partition;
    }
    if (!partition) {
      // A partition deleted since its entry was made: try again.
      MutexGuard guard(heapLock_);
      DropFromHeap(key);
      continue;
    }
    Ref<ThreadInfoImplBase> job;
    bool placed = false;
    uint64_t place = 0;
    try {
      const std::shared_ptr<PendingJobs::Token> token = pending_.Take();
      place = partition->ReserveAddPlace();
      placed = true;
      // Placed before the job can run, so that the merge that takes the
      // document to disk finds its entry.
      accepted_.Place(ticket, key, place);
      // Either way the partition reports the place's end (change 0), which
      // ends the add (EndAdd).
      // The token is declared first so that it goes last: a partition
      // reference outliving it could outlive this manager too.
      struct AddWork {
        std::shared_ptr<PendingJobs::Token> token;
        Ref<PartitionManager> partition;
        IDocumentBase* document;
        uint64_t place;
        AcceptedContents* accepted;
        AcceptedContents::Ticket ticket;
      };
      auto work = std::make_shared<AddWork>(AddWork{token, partition, document, place, &accepted_, ticket});
      job = MakeRef<IndexJob>(
          u"PartitionManager::AddDocument", key,
          [work] { work->partition->AddDocument(work->document, work->place); },
          [work] {
            work->accepted->Withdraw(work->ticket);
            work->document->Release();
            work->partition->GiveUpAddPlace(work->place);
          });
    } catch (...) {
      // The document stays with the caller; the add ends here.
      gateHeld = false;
      try {
        if (placed) {
          partition->GiveUpAddPlace(place);
        } else {
          EndAdd(key);
        }
      } catch (...) {
        LogDroppedException("Giving up an add");
      }
      throw;
    }
    // The job owns the document, the gate hold and the entry from here:
    // should the pool fail to take it, its abandonment gives them back.
    gateHeld = false;
    entered = false;
    try {
      pool_.AddJob(std::move(job));
    } catch (...) {
      LogDroppedException("Queueing an add");
    }
    return kAddAccepted;
  }
}

void IndexManager::ReplaceAccepted(const AcceptedContents::Placed& earlier, const WString& url) {
  Ref<PartitionManager> partition;
  {
    ReadGuard guard(partitionLock_);
    const auto it = partitions_.find(earlier.key);
    if (it != partitions_.end() && it->second.active) partition = it->second.partition;
  }
  // Not withdrawn: the document is in its partition's list (or was never
  // written), where the removal finds whatever there is of it.
  if (!partition || !partition->WithdrawAddPlace(earlier.place)) RemoveDocument(url);
  // Its document is gone either way.
  accepted_.Withdraw(earlier.ticket);
}

void IndexManager::EndAdd(int32_t key) {
  addGate_.UnlockShared();
  ReadGuard guard(partitionLock_);
  MutexGuard heapGuard(heapLock_);
  const auto inFlight = addsInFlight_.find(key);
  if (inFlight != addsInFlight_.end() && inFlight->second > 0) --inFlight->second;
  const auto it = partitions_.find(key);
  if (it == partitions_.end() || !it->second.active) return;
  PlaceInHeap(it->second.partition->GetDocumentCount(), key);
  heapCondition_.Signal();
}

IndexManager::HeapEntry IndexManager::TakeFromHeap() {
  HeapEntry& top = heap_.front();
  const HeapEntry taken = top;
  if (++addsInFlight_[taken.second] < kAddsInFlight) {
    ++top.first;
  } else {
    std::pop_heap(heap_.begin(), heap_.end(), HeapOrder);
    heap_.pop_back();
  }
  ArrangeHeap();
  return taken;
}

void IndexManager::PlaceInHeap(int32_t documents, int32_t key) {
  const int32_t inFlight = addsInFlight_[key];
  const auto entry =
      std::find_if(heap_.begin(), heap_.end(), [key](const HeapEntry& candidate) { return candidate.second == key; });
  if (inFlight >= kAddsInFlight) {
    if (entry != heap_.end()) heap_.erase(entry);
  } else if (entry != heap_.end()) {
    entry->first = documents + inFlight;
  } else {
    heap_.emplace_back(documents + inFlight, key);
  }
  ArrangeHeap();
}

void IndexManager::DropFromHeap(int32_t key) {
  std::erase_if(heap_, [key](const HeapEntry& entry) { return entry.second == key; });
  addsInFlight_.erase(key);
  ArrangeHeap();
}

void IndexManager::OnPartitionChange(const PartitionChangeEvent& event) {
  switch (event.GetChange()) {
    case kPartitionAddEnded:
      EndAdd(event.GetPartitionId());
      break;
    case kPartitionSegmentsMerged:
      // The index first: an add that no longer finds an entry reads the
      // index with the merged documents.
      DropCombinedIndex();
      accepted_.Searchable(event.GetPartitionId(), event.GetSearchablePlaces());
      break;
    default:
      break;
  }
}

Ref<IIndex> IndexManager::GetIndexReader() {
  MethodTrace trace(u"IndexManager::GetIndexReader");
  MutexGuard guard(readerLock_);
  if (readersFrozen_) return frozenIndex_;
  if (!combinedIndex_) BuildCombinedIndex();
  return combinedIndex_;
}

void IndexManager::BuildCombinedIndex() {
  ReadGuard partitionsGuard(partitionLock_);
  OutputToLog(3, "Creating New All Partitions Index Reader");
  std::vector<Ref<IIndex>> indexes;
  bool any = false;
  for (const auto& [key, partition] : OpenedPartitions()) {
    indexes.push_back(partition->GetIndex());
    any = any || static_cast<bool>(indexes.back());
  }
  if (any) {
    if (indexes.size() == 1) {
      combinedIndex_ = indexes.front();
    } else {
      combinedIndex_ = MakeRef<MultipleIndexProcessing>(indexes, static_cast<int32_t>(indexes.size()), true);
    }
  }
  OutputToLog(3, "New All Partitions Index Reader Created");
}

void IndexManager::FreezeReaders() {
  MutexGuard guard(readerLock_);
  if (!combinedIndex_) BuildCombinedIndex();
  frozenIndex_ = std::move(combinedIndex_);
  combinedIndex_ = nullptr;
  readersFrozen_ = true;
}

void IndexManager::ThawReaders() { readersFrozen_ = false; }

void IndexManager::EndFrozenReaders() {
  Ref<IIndex> frozen;
  {
    MutexGuard guard(readerLock_);
    readersFrozen_ = false;
    frozen = std::move(frozenIndex_);
    frozenIndex_ = nullptr;
    combinedIndex_ = nullptr;
  }
}

void IndexManager::FanOut(const WChar* name, const std::function<void(PartitionManager&)>& operation) {
  std::vector<Ref<IndexJob>> jobs;
  {
    ReadGuard guard(partitionLock_);
    for (const auto& [key, partition] : OpenedPartitions()) {
      jobs.push_back(MakeRef<IndexJob>(name, key, [partition, &operation] { operation(*partition); }));
    }
  }
  // The jobs refer to `operation`: every job queued is waited for, even
  // when queueing a later one fails.
  size_t queued = 0;
  try {
    for (; queued < jobs.size(); ++queued) pool_.AddJob(Ref<ThreadInfoImplBase>(jobs[queued].get()));
  } catch (...) {
    jobs.resize(queued);
    for (const Ref<IndexJob>& job : jobs) job->event.Wait();
    throw;
  }
  WaitForJobs(jobs);
}

void IndexManager::FlushOrOptimize(const WChar* name, void (PartitionManager::*operation)()) {
  ExclusiveGuard gate(addGate_);
  FanOut(name, [operation](PartitionManager& partition) { (partition.*operation)(); });
  // Every add handed to a partition has ended and every partition's memory
  // is on disk: what is left of theirs are the entries of adds that failed.
  // Adds that wait at the gate keep theirs.
  accepted_.ForgetPlaced();
}

void IndexManager::RunInBackground(const WChar* name, void (IndexManager::*operation)(bool)) {
  Ref<ThreadInfoImplBase> job =
      MakeRef<IndexJob>(name, -1, [this, operation, token = pending_.Take()] { (this->*operation)(false); });
  // A group job may wait for other jobs of the pool without ever holding
  // the last worker that they need.
  pool_.AddJobGroup({std::move(job)});
}

void IndexManager::Flush(bool inBackground) {
  MethodTrace trace(u"IndexManager::Flush");
  if (inBackground) {
    RunInBackground(u"IndexManager::Flush", &IndexManager::Flush);
    return;
  }
  FlushOrOptimize(u"PartitionManager::Flush", &PartitionManager::Flush);
}

void IndexManager::Optimize(bool inBackground) {
  MethodTrace trace(u"IndexManager::Optimize");
  if (inBackground) {
    RunInBackground(u"IndexManager::Optimize", &IndexManager::Optimize);
    return;
  }
  FlushOrOptimize(u"PartitionManager::Optimize", &PartitionManager::Optimize);
}

int32_t IndexManager::FanOutRemoval(const WChar* name, const std::function<int32_t(PartitionManager&)>& removal) {
  std::atomic<int32_t> removed{0};
  FanOut(name, [&removal, &removed](PartitionManager& partition) { removed += removal(partition); });
  // The combined index counts its live documents once; deletions through
  // the partitions do not reach that count.
  if (removed > 0) DropCombinedIndex();
  return removed;
}

void IndexManager::ForgetRemovedContents(const uint64_t* url) {
  ReadGuard guard(partitionLock_);
  for (const auto& [key, partition] : OpenedPartitions()) {
    accepted_.ForgetAppended(key, partition->GetAppendedPlaces(), url);
  }
}

void IndexManager::RemoveDocument(const WString& url) {
  const int32_t removed = FanOutRemoval(
      u"PartitionManager::RemoveDocument", [&url](PartitionManager& partition) { return partition.RemoveDocument(url); });
  // The accepted contents of the URL are forgotten in every letter case,
  // also those of documents the removal left: a copy of one of those is
  // then no longer refused before that one is written.
  const uint64_t lowered = UrlFingerprint(ToLower(url));
  if (removed > 0) ForgetRemovedContents(&lowered);
}

void IndexManager::RemoveDocumentsByTerm(const WString& term) {
  FanOutRemoval(u"PartitionManager::RemoveDocumentsByTerm", [this, &term](PartitionManager& partition) {
    std::vector<uint64_t> deleted;
    const int32_t removed = partition.RemoveDocumentsByTerm(term, &deleted);
    // Only the accepted documents the removal deleted lose their entries:
    // the others waiting in memory stay the originals of their copies.
    if (!deleted.empty()) accepted_.ForgetDeleted(partition.GetPartitionId(), partition.GetAppendedPlaces(), deleted);
    return removed;
  });
}

void IndexManager::PurgeOlderThan(int32_t days) {
  FanOutRemoval(u"PartitionManager::PurgeOlderThan",
                [days](PartitionManager& partition) { return partition.PurgeOlderThan(days); });
}

void IndexManager::Purge() {
  // One purge at a time: the mark stands for the one under way.
  MutexGuard purging(purgeLock_);
  DropCombinedIndex();
  accepted_.ForgetPlaced();
  std::exception_ptr first;
  {
    ReadGuard guard(partitionLock_);
    if (firstDirectory_) PurgeMark::Set(*firstDirectory_);
    first = PurgeOpened();
    try {
      if (firstDirectory_) PurgeMark::Clear(*firstDirectory_);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  DropCombinedIndex();
  if (first) std::rethrow_exception(first);
}

std::exception_ptr IndexManager::PurgeOpened() {
  std::exception_ptr first;
  for (const auto& [key, partition] : OpenedPartitions()) {
    try {
      partition->Purge();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  return first;
}

void IndexManager::ReleaseReaders() {
  DropCombinedIndex();
  ReadGuard guard(partitionLock_);
  for (const auto& [key, partition] : OpenedPartitions()) partition->ReleaseReaders();
}

void IndexManager::SetReadOnly(bool readOnly) {
  ReadGuard guard(partitionLock_);
  for (const auto& [key, partition] : OpenedPartitions()) partition->SetReadOnly(readOnly);
}

int32_t IndexManager::GetPartitionCount() {
  ReadGuard guard(partitionLock_);
  return static_cast<int32_t>(partitions_.size());
}

void IndexManager::GetPartitionInformation(std::vector<PartitionInformation>& information) {
  ReadGuard guard(partitionLock_);
  for (const auto& [key, record] : partitions_) {
    PartitionInformation info;
    info.partitionId = key;
    info.location = record.directoryPath;
    if (record.active) {
      const PartitionManager::SegmentCounts counts = record.partition->GetSegmentCounts();
      info.numberOfDocuments = record.partition->GetDocumentCount();
      info.numberOfSegments = counts.onDisk;
      info.numberCached = counts.inMemory;
      info.indexBytes = record.partition->GetIndexBytes();
      info.status = static_cast<int32_t>(record.partition->GetStatus() & 7);
    } else {
      info.status = PartitionInformation::kFailedToOpen;
    }
    information.push_back(std::move(info));
  }
}

void IndexManager::WritePartitionList(OutputStream& stream) {
  ReadGuard guard(partitionLock_);
  stream.WriteVInt(partitions_.empty() ? 0 : static_cast<uint32_t>(partitions_.size() - 1));
  bool first = true;
  for (const auto& [key, record] : partitions_) {
    if (!first) stream.WriteString(record.directoryPath);
    first = false;
  }
}

void IndexManager::ReadPartitionList(InputStream& stream, const WString& firstPath, int32_t settingsVersion) {
  std::vector<WString> paths{firstPath};
  const uint32_t count = stream.ReadCount(1);
  for (uint32_t i = 0; i < count; ++i) {
    // Before version 11 a folder is a legacy wide string.
    WString path;
    ReadWideString(stream, path, settingsVersion < 11);
    paths.push_back(std::move(path));
  }
  OpenPartitions(paths);
}

void IndexManager::OpenPartitions(const std::vector<WString>& paths) {
  WriteGuard guard(partitionLock_);
  MutexGuard heapGuard(heapLock_);
  heap_.reserve(heap_.size() + paths.size());
  bool rollBack = false;
  bool allOpened = true;
  for (size_t i = 0; i < paths.size(); ++i) {
    const int32_t key = nextKey_++;
    PartitionRecord& record = partitions_[key];
    record.directoryPath = paths[i];
    if (OpenedCount() >= kMaxPartitions) {
      OutputToLog(1, "The partition in %ls is not opened: a collection has at most %d partitions", paths[i],
                  kMaxPartitions);
      continue;
    }
    try {
      Ref<Directory> directory = settings_->System->OpenDirectory(paths[i]);
      if (i == 0) {
        firstDirectory_ = directory;
        rollBack = directory->FileExists(WString(kRebalanceLockName));
      }
      Ref<PartitionManager> partition = MakeRef<PartitionManager>(directory, prefix_, settings_, key, rollBack);
      partition->AddChangeListener(this);
      partition->SetMinMergeDocs(static_cast<int32_t>(static_cast<uint32_t>(mergeBudget_) / paths.size()));
      record.partition = std::move(partition);
      record.active = true;
      heap_.emplace_back(record.partition->GetDocumentCount(), key);
    } catch (const ServerRuntimeError& e) {
      OutputToLog(1, "The partition in %ls cannot be opened.  (%ls[%d])", paths[i], e.message, e.code);
      allOpened = false;
    }
  }
  if (firstDirectory_ && PurgeMark::IsSet(*firstDirectory_)) FinishPurge();
  ArrangeHeap();
  heapCondition_.Broadcast();
  if (!firstDirectory_) return;
  if (rollBack && !allOpened) {
    // A partition that could not be rolled back now must still be rolled
    // back, not committed, when it opens later.
    OutputToLog(1, "%ls is kept: not every partition could be opened and rolled back",
                WString(kRebalanceLockName));
    return;
  }
  firstDirectory_->DeleteFile(WString(kRebalanceLockName));
}

void IndexManager::FinishPurge() {
  OutputToLog(1, "A purge of the index was cut short; the partitions are emptied now");
  if (const std::exception_ptr failed = PurgeOpened()) {
    try {
      std::rethrow_exception(failed);
    } catch (...) {
      OutputToLog(1, "Emptying a partition failed: %ls", DescribeCurrentException());
    }
  }
  for (HeapEntry& entry : heap_) entry.first = partitions_.at(entry.second).partition->GetDocumentCount();
  try {
    PurgeMark::Clear(*firstDirectory_);
  } catch (const ServerRuntimeError& e) {
    OutputToLog(1, "%ls", e.message);
  }
}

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
      Ref<Directory> directory = settings_->System->OpenDirectory(path);
      Ref<PartitionManager> partition = MakeRef<PartitionManager>(directory, prefix_, settings_, key, false);
      if (key == 0) firstDirectory_ = directory;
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
    } catch (const ServerRuntimeError&) {
      // A partition asked for now must open: listed inactive, it would take
      // no document and read as added.
      partitions_.erase(key);
      --nextKey_;
      throw;
    }
  }
  DropCombinedIndex();
}

void IndexManager::DeletePartitions(const std::vector<int32_t>& ids) {
  ExclusiveGuard gate(addGate_);
  FreezeReaders();
  struct EndFreeze {
    IndexManager& manager;
    ~EndFreeze() { manager.EndFrozenReaders(); }
  } endFreeze{*this};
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
  FreezeReaders();
  // After the partition lock is given back.
  struct EndFreeze {
    IndexManager& manager;
    ~EndFreeze() { manager.EndFrozenReaders(); }
  } endFreeze{*this};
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
  // Every list is new now; searches see the new ones before the old
  // segments go.
  ThawReaders();
  rebalance.Commit();
  // The documents in the partitions' memory were merged to disk with the
  // rest, and no add runs.
  accepted_.ForgetPlaced();
}

void IndexManager::WriteMergedCopy(const Ref<Directory>& target, int32_t first,
                                   ValueNumberTranslation* translation) {
  ReadGuard guard(partitionLock_);
  const std::vector<std::pair<int32_t, Ref<PartitionManager>>> opened = OpenedPartitions();
  if (opened.size() > 1) {
    throw ServerRuntimeError::WithText(
        kErrorInternal, u"The index part of a delta package is only written for a collection with one partition");
  }
  for (const auto& [key, partition] : opened) partition->WriteMergedCopy(target, first, translation);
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
  ForgetRemovedContents(nullptr);
  // The combined index counts its live documents once.
  DropCombinedIndex();
}

Ref<PartitionManager> IndexManager::PackageTaker() {
  const std::vector<std::pair<int32_t, Ref<PartitionManager>>> opened = OpenedPartitions();
  if (opened.empty()) {
    throw ServerRuntimeError::WithText(kErrorInternal,
                                       u"The collection has no open partition to take the package's segments");
  }
  return opened.front().second;
}

void IndexManager::ReloadSegments(const WString& path) {
  // While the list names segments of the package's folder, no add, flush,
  // merge or rebalance may write it: the folder goes once the segments'
  // documents are in the partition's own folder, or they are out of the
  // list again.
  ExclusiveGuard gate(addGate_);
  Ref<PartitionManager> taker;
  {
    ReadGuard guard(partitionLock_);
    taker = PackageTaker();
  }
  const std::vector<Ref<Segment>> reloaded = taker->ReloadSegments(path);
  DropCombinedIndex();
  try {
    taker->Optimize();
  } catch (...) {
    taker->DropReloadedSegments(reloaded);
    DropCombinedIndex();
    throw;
  }
}

void IndexManager::CheckSegments(const WString& path) {
  ReadGuard guard(partitionLock_);
  PackageTaker()->OpenPackageSegments(path);
}

}  // namespace Toveld
