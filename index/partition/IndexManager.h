// IndexManager: the partitioned index of one collection. It keeps the
// partitions (PartitionManager) in a map by key, decides which partition
// takes each new document, runs per-partition work as jobs on the shared
// thread pool, hands searches one combined index over all partitions, and
// reports the partitions to clients.
//
// The add road: a document without "__url" is refused (4); a document the
// index already holds unchanged is skipped (2), one whose content the index
// holds under another URL is refused (1), and one whose URL is indexed with
// other content has its old copy removed first. The documents accepted but
// not searchable yet count as held (AcceptedContents): unless duplicates
// are allowed, a copy of one is refused as a copy of a searchable document
// would be; and an add of an accepted document's URL replaces it, as it
// replaces a searchable one, whatever the flushes, the timing and the
// partitions (its place is withdrawn while it is being written, it is
// removed once it is in its partition's list). The adds of one URL are
// checked one after the other, each waiting for the one before to be
// handed to its partition. The document then goes to
// the free partition with the fewest documents, counting those it was
// handed and has not appended yet (a heap; a partition is busy while it
// holds kAddsInFlight such documents, and an add waits while every
// partition is busy), as a job, and AddDocument returns 0 at once: the
// index engine owns the document from then on and releases it when the job
// ends, whatever happens (a refused document stays with the caller). The
// jobs of one partition write their documents in parallel, and the
// partition appends them in the order they were handed to it
// (PartitionManager::ReserveAddPlace), so that writing the next documents
// overlaps a merge. An add job's error (or that of an append or merge it
// ran for the partition) is written to the collection's log at level 1.
//
// Flush and Optimize exclude adds and each other through the add gate (held
// shared by every accepted document until its job ends, exclusively by a
// waited Flush or Optimize); the partitions of one flush run in parallel.
// Waited flushes, optimizations and removals raise the first error of their
// partition jobs after every job has ended; every job error is also logged
// at level 1. Background ones run as a job group of one on the pool, so
// that waiting for their partition jobs can never take every worker.
//
// Ownership: the collection owns the index manager and the settings record
// it points to, and keeps both (and its log sink, which the jobs write to)
// until the index manager is destroyed. The index manager holds its
// partitions; the pool is borrowed and must outlive it. Jobs hold the
// partition they work on. The destructor waits for every job it queued,
// flushes, and releases the partitions (each flushes again when destroyed).
// REQUIRES: nothing else keeps a partition past the index manager (the
// partitions call it back as their change listener).
//
// Locks, in the order they are taken: the add gate, the purge lock (one
// purge at a time), the partition lock
// (ReaderWriterLock: shared for every walk of the map, exclusive while the
// map changes; re-entrant for reading threads), the heap lock, then the
// partitions' own locks. The reader lock (the combined index) is taken
// before the partition lock, never while the heap lock is held, and never
// while waiting for a partition's update hold. No lock of the index manager
// is held while waiting for jobs.
//
// A collection has at most kMaxPartitions opened partitions: the waited
// fan-outs and a search's per-partition records hold that many.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <vector>

#include "index/IIndex.h"
#include "index/partition/AcceptedContents.h"
#include "index/partition/IndexJob.h"
#include "index/IndexSettings.h"
#include "index/PartitionInformation.h"
#include "index/partition/PartitionManager.h"
#include "index/partition/PendingJobs.h"
#include "index/partition/Rebalance.h"
#include "runtime/Condition.h"
#include "runtime/Directory.h"
#include "runtime/InputStream.h"
#include "runtime/Mutex.h"
#include "runtime/OutputStream.h"
#include "runtime/ReaderWriterLock.h"
#include "runtime/Ref.h"
#include "runtime/SharedExclusiveLock.h"
#include "runtime/Text.h"
#include "runtime/ThreadPoolThread.h"

namespace Toveld {

class IDocumentBase;

class IndexManager : public PartitionManager::PartitionManagerChangeListener {
 public:
  static constexpr int32_t kMaxPartitions = 8;
  // The documents a partition may hold handed over but not yet appended:
  // enough to keep the pool busy writing while the partition merges, few
  // enough that their one-document segments add little memory.
  static constexpr int32_t kAddsInFlight = 32;
  // Every partition's first merge threshold is this divided by the number
  // of partitions.
  static constexpr int32_t kMergeBudget = 2000;
  // The file in the first partition's folder while a rebalance replaces
  // segment lists.
  static constexpr WStringView kRebalanceLockName = Rebalance::kLockName;

  // What AddDocument answers.
  static constexpr int32_t kAddAccepted = 0;
  static constexpr int32_t kAddDuplicate = 1;
  static constexpr int32_t kAddUnchanged = 2;
  static constexpr int32_t kAddNoUrl = 4;

  // No partition yet. `settings` and `pool` are borrowed (see the header).
  IndexManager(IndexSettings* settings, SharedThreadPool& pool);
  ~IndexManager() override;
  IndexManager(const IndexManager&) = delete;
  IndexManager& operator=(const IndexManager&) = delete;

  // The add road (see the header): kAddAccepted, kAddDuplicate,
  // kAddUnchanged or kAddNoUrl (logged at level 2 as "Attempting to add
  // document without a URL.  Document Rejected"). Raises, keeping the
  // document with the caller: 43 for a null document; 3 when no partition
  // is open to take it; the errors of reading the index and of removing the
  // old copy of a changed document. Waits while every partition is busy
  // with an add, and while a waited Flush or Optimize runs or waits.
  int32_t AddDocument(IDocumentBase* document);

  // The combined index over every partition's searchable segments: the one
  // partition's index when there is one partition, a MultipleIndexProcessing
  // over the partitions otherwise; empty when no partition has a segment on
  // disk. Built on demand and kept until the searchable content changes.
  // While a rebalance replaces the partitions' lists one after another, the
  // one built before it began, so that no search sees some partitions' new
  // lists beside others' old ones (every document once).
  Ref<IIndex> GetIndexReader();

  // With `inBackground`, queue the operation as a job and return at once
  // (its errors are logged); when the pool cannot start a thread for it,
  // the start's failure (std::system_error) is raised and nothing runs.
  // Otherwise wait until every accepted add has
  // ended (new adds wait meanwhile), flush (or optimize) every partition in
  // parallel, and raise the first partition's error once all have ended.
  void Flush(bool inBackground);
  void Optimize(bool inBackground);

  // Run the partition operation on every partition in parallel and wait;
  // raise the first partition's error once all have ended. A removal also
  // finds documents still in memory (added but not yet merged).
  void RemoveDocument(const WString& url);
  void RemoveDocumentsByTerm(const WString& term);
  // Removes the documents whose "__LMT" is older than `days` days before
  // today's local midnight.
  void PurgeOlderThan(int32_t days);
  // Empties every partition, one after the other on the calling thread,
  // while the purge mark (PurgeMark.h) is set in the collection's index
  // folder, so that a crash leaves an index that opens as before the purge
  // or empty; raises the first error once every partition was tried (14
  // for a mark that cannot be set: nothing is purged then).
  void Purge();
  // Drops the combined index and every partition's cached readers.
  void ReleaseReaders();
  void SetReadOnly(bool readOnly);

  // Map entries, opened or not.
  int32_t GetPartitionCount();
  // Appends one record per map entry, in key order.
  void GetPartitionInformation(std::vector<PartitionInformation>& information);

  // The partition list of the collection's settings: VInt (entries - 1),
  // or 0 when there is none, then the folder of every entry after the
  // first as a String (the first is the collection's own index folder).
  // Raises the stream's errors.
  void WritePartitionList(OutputStream& stream);
  // Reads that list (before settings version 11 each folder is a VInt count
  // of UTF-16 units, each unit 2 bytes, low byte first) with `firstPath`
  // before it, and opens the partitions (OpenPartitions). Raises the
  // stream's errors (15 for a list cut short) before opening anything.
  void ReadPartitionList(InputStream& stream, const WString& firstPath, int32_t settingsVersion);
  // Opens a partition for each folder, in order, under the next keys. A
  // folder or partition that cannot be opened, and every folder beyond
  // kMaxPartitions opened partitions, becomes an inactive record: listed,
  // counted and written back, status 10, skipped by every operation. When
  // the first folder holds the purge mark of a purge a crash cut short,
  // every partition opened is emptied and the mark cleared (each failure
  // logged at level 1).
  void OpenPartitions(const std::vector<WString>& paths);

  // Partition changes. DeletePartitions and ReBalance wait, as a waited
  // Flush does, until every accepted add has ended, and new adds wait until
  // they are done (no add can reach a partition while its documents move);
  // run on a pool worker, each must be a job group of its own.
  //
  // Opens the folder `path` as a new partition under a key never used
  // before (the first key's folder becomes the collection's index folder)
  // and gives every partition the merge threshold for the new number of
  // partitions. Raises what opening the folder or partition raises (20 for
  // a folder that does not exist), and 3 when kMaxPartitions partitions are
  // open, adding nothing.
  void AddPartition(const WString& path);
  // Moves the documents of the listed partitions (map keys; others are
  // ignored) to the other partitions (ReBalance) and removes them from the
  // map; their folders keep their previous segments and lists and are no
  // longer opened. Raises 3, changing nothing, when the first partition
  // (the collection's own index folder) or every open partition is listed;
  // the errors of the rebalance, with every partition as it was.
  void DeletePartitions(const std::vector<int32_t>& ids);
  // Redistributes the live documents so that the partitions, in key order,
  // hold total / partitions + 1 each until the documents run out, keeping
  // their order; partitions listed for deletion end empty. Every segment
  // list is replaced while "ReBalance.Lock" exists in the collection's index
  // folder, so that an interrupted rebalance is rolled back at the next
  // opening. A failure rolls every replaced partition back in this process,
  // gives every partition back to the adds, deletes the lock file once the
  // roll-back succeeded (it stays otherwise), and then passes on: the
  // merge's and the files' errors (12, 14, 15), 3 when no open partition is
  // left to take the documents or the index folder is not open, and 3 when
  // the windows did not take every live document of the sources (counts
  // that disagree with the document states), checked before anything is
  // committed.
  void ReBalance();

  // Delta packages. WriteMergedCopy writes the live documents from number
  // `first` on as one segment with its segments file into `target`
  // (PartitionManager::WriteMergedCopy, with the `translation` when the
  // copy is for another collection); raises 3 when more than one partition
  // is open (their copies would overwrite each other's files and list), and
  // the errors of the copy.
  void WriteMergedCopy(const Ref<Directory>& target, int32_t first, ValueNumberTranslation* translation = nullptr);
  // Writes the words every partition journalled after `time` into one
  // "Deleted.txt" in `target`; no file when no partition has a journal.
  // True when any word was written. Raises the target's errors (12, 14),
  // and 27 when a journal stays locked (nothing written then).
  bool ExportDeletedUrls(const Ref<Directory>& target, int32_t time);
  // Every partition removes the documents of the terms listed in
  // `source`'s "Deleted.txt", in parallel; raises the first error once all
  // have ended.
  void ImportDeletedUrls(const Ref<Directory>& source);
  // The first open partition takes the segments listed in the folder
  // `path` (PartitionManager::ReloadSegments, whose errors pass on) and
  // optimizes, so that their documents are in its own folder when this
  // returns and the caller may delete `path`. Waits, as a waited Optimize
  // does, until every accepted add has ended, and new adds, flushes,
  // optimizations and rebalances wait until it is done: nothing writes the
  // partition's list while it names segments of `path`. When the
  // optimization fails, the segments taken leave the list again (the
  // partition is as it was) and its error passes on. Raises 3 when no
  // partition is open.
  void ReloadSegments(const WString& path);
  // Raises what ReloadSegments would raise for the folder `path` before it
  // changes anything (3, and the errors of reading the list and of opening
  // each listed segment), opening the segments and letting them go;
  // changes nothing.
  void CheckSegments(const WString& path);

  // A partition's add ended (change 0: the document was appended or given
  // up; its add releases the gate, and the partition takes one more), or a
  // merge changed a partition's searchable content (change 1: the combined
  // index is dropped).
  void OnPartitionChange(const PartitionChangeEvent& event) override;

 private:
  struct PartitionRecord {
    // Empty when the partition could not be opened.
    Ref<PartitionManager> partition;
    bool markedForDeletion = false;
    WString directoryPath;
    bool active = false;
  };
  // A free partition: (document count and adds in flight, key); the
  // smallest on top.
  using HeapEntry = std::pair<int32_t, int32_t>;

  // The opened partitions in key order. REQUIRES: the partition lock.
  std::vector<std::pair<int32_t, Ref<PartitionManager>>> OpenedPartitions() const;
  // Opened partitions. REQUIRES: the partition lock.
  int32_t OpenedCount() const;
  // The first open partition, which takes a package's segments; 3 when none
  // is open. REQUIRES: the partition lock.
  Ref<PartitionManager> PackageTaker();
  // Purges every opened partition in turn; the first error. REQUIRES: the
  // partition lock.
  std::exception_ptr PurgeOpened();
  // Finishes a purge that a crash cut short (OpenPartitions). REQUIRES:
  // the partition lock held exclusively, the heap lock.
  void FinishPurge();
  // Queues `operation` of every opened partition as a plain job, waits for
  // all of them and raises the first error.
  void FanOut(const WChar* name, const std::function<void(PartitionManager&)>& operation);
  // FanOut of a removal that answers how many documents it deleted; drops
  // the combined index when any was, and answers the sum.
  int32_t FanOutRemoval(const WChar* name, const std::function<int32_t(PartitionManager&)>& removal);
  // Runs the waited Flush (or Optimize) under the exclusive add gate.
  void FlushOrOptimize(const WChar* name, void (PartitionManager::*operation)());
  // Queues the waited form of an operation as a job group of one.
  void RunInBackground(const WChar* name, void (IndexManager::*operation)(bool));
  // Gives back what an add took: its gate hold, and its place among the
  // partition's adds in flight (when the partition is still open).
  void EndAdd(int32_t key);
  void DropCombinedIndex();
  // REQUIRES: the reader lock.
  void BuildCombinedIndex();
  // Keeps the combined index as it is now (built when there is none) as the
  // one GetIndexReader answers until ThawReaders; the combined index itself
  // is dropped, to be built again after. REQUIRES: neither the partition
  // lock nor the heap lock.
  void FreezeReaders();
  // GetIndexReader builds from the partitions again. Takes no lock: called
  // under the partition lock.
  void ThawReaders();
  // Thaws and lets the frozen index go, with the combined index.
  // REQUIRES: as FreezeReaders.
  void EndFrozenReaders();
  // Takes the free partition on top for one more add: counts the add in
  // flight and keeps the partition in the heap while it is not busy.
  // REQUIRES: the heap lock, a non-empty heap.
  HeapEntry TakeFromHeap();
  // Puts the partition `key` (still open) into the heap, or updates its
  // entry, for `documents` documents and its adds in flight; out of the
  // heap while it is busy. REQUIRES: the heap lock.
  void PlaceInHeap(int32_t documents, int32_t key);
  // Forgets the heap entry and the adds in flight of a partition that is
  // gone. REQUIRES: the heap lock.
  void DropFromHeap(int32_t key);
  // REQUIRES: the heap lock.
  void PushHeap(int32_t documents, int32_t key);
  // Orders the whole heap. REQUIRES: the heap lock.
  void ArrangeHeap();
  // Runs a Rebalance of the open partitions, the heap emptied (under the
  // heap lock) until it has ended, then refilled. REQUIRES: the exclusive
  // add gate and the partition lock (shared at least).
  void RebalanceHeld();
  // Replaces the earlier accepted document of the URL `url`, which an add
  // of that URL found among the accepted ones: its place is withdrawn when
  // its append has not begun, otherwise it is removed by URL; its entry
  // goes. Raises the errors of the removal.
  void ReplaceAccepted(const AcceptedContents::Placed& earlier, const WString& url);
  // A removal may have deleted documents in the partitions' lists: their
  // accepted entries go (of the lower-cased URL fingerprint `loweredUrl`
  // only, when given), so that a later copy is not refused for a document
  // that is gone.
  void ForgetRemovedContents(const uint64_t* loweredUrl);

  IndexSettings* const settings_;
  SharedThreadPool& pool_;
  const WString prefix_ = u"en";
  const int32_t mergeBudget_ = kMergeBudget;

  // Taken shared by every accepted add until its job ends, exclusively by
  // a waited Flush or Optimize, DeletePartitions, ReBalance and
  // ReloadSegments.
  SharedExclusiveLock addGate_;

  // Held by a purge throughout; taken before the partition lock.
  Mutex purgeLock_;

  ReaderWriterLock partitionLock_;
  std::map<int32_t, PartitionRecord> partitions_;
  int32_t nextKey_ = 0;
  // The collection's own index folder, which holds "ReBalance.Lock".
  Ref<Directory> firstDirectory_;

  Mutex heapLock_;
  Condition heapCondition_;
  std::vector<HeapEntry> heap_;
  // Adds handed to each partition and not yet ended, by key.
  std::map<int32_t, int32_t> addsInFlight_;

  Mutex readerLock_;
  Ref<IIndex> combinedIndex_;
  // Set while a rebalance replaces lists: GetIndexReader answers
  // frozenIndex_ (under the reader lock).
  std::atomic<bool> readersFrozen_{false};
  Ref<IIndex> frozenIndex_;

  // The documents accepted that no search sees yet.
  AcceptedContents accepted_;

  // Add jobs and background jobs that still hold on to this object; the
  // destructor waits for them.
  PendingJobs pending_;
};

}  // namespace Toveld
