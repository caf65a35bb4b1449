// PartitionManager: one partition of a collection's index: its ordered list
// of segments (oldest first), the folder that holds them, a memory
// directory into which every new document is written as a one-document
// segment, and the segments file (SegmentsFile.h) that names the segments
// on disk. It applies the size-tiered merge policy after every add, merges,
// flushes and optimizes, and hands searches one cached index over its
// segments on disk.
//
// Ownership: counted (interlocked); the index manager's partition record
// holds it, jobs address it without a reference. Segments are shared with
// searches through counted references: a merged segment is only marked for
// deletion, and its files go when its last holder lets it go.
//
// Locks, in the order they are taken:
//   - the operation lock (UpgradableLock): the update hold for every
//     changing operation (LockPartition, one at a time), shared for readers
//     of the list, exclusive only for the moment the list changes. New
//     shared holders wait while the update holder waits to become
//     exclusive, so readers cannot starve a merge;
//   - the list lock (Mutex): the cached index and the swap of a merge;
//     taken before the exclusive mode, never waited for while it is held;
//   - the status, listener and counter state have their own locks or are
//     atomic.
// The update holder reads the list without more locking: only it changes
// the list.
//
// Durability: the segments file is replaced durably (written as ".new",
// synced, renamed over, folder synced). A merge marks its sources for
// deletion only once the list without them is on disk, and a failed write
// of the list leaves the list, the file and every source as they were.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "index/partition/DeletedUrlJournal.h"
#include "index/partition/OrderedAppends.h"
#include "index/IIndex.h"
#include "index/IndexSettings.h"
#include "index/merge/ValueNumberTranslation.h"
#include "index/partition/PartitionChangeEvent.h"
#include "index/partition/SegmentList.h"
#include "index/segment/Segment.h"
#include "index/format/SegmentsFile.h"
#include "runtime/Directory.h"
#include "runtime/Mutex.h"
#include "runtime/RAMDirectory.h"
#include "runtime/Ref.h"
#include "runtime/Text.h"
#include "runtime/UpgradableLock.h"

namespace Toveld {

class IDocumentBase;

class PartitionManager : public Referable<AtomicCounter> {
 public:
  class PartitionManagerChangeListener {
   public:
    virtual ~PartitionManagerChangeListener() = default;
    // Called on the thread that made the change; see NotifyListeners.
    virtual void OnPartitionChange(const PartitionChangeEvent& event) = 0;
  };

  // Bits of the status word, each set while the operation runs (0x01:
  // while a cached index exists).
  static constexpr uint32_t kStatusIndexCached = 0x01;
  static constexpr uint32_t kStatusOptimizing = 0x02;
  static constexpr uint32_t kStatusFlushing = 0x04;
  static constexpr uint32_t kStatusRebalancing = 0x08;
  static constexpr uint32_t kStatusAdding = 0x10;
  static constexpr uint32_t kStatusRemoving = 0x20;
  static constexpr uint32_t kStatusPurging = 0x40;
  static constexpr uint32_t kStatusReadingList = 0x80;
  // The bit numbers LockPartition takes (status bit = 1 << number).
  static constexpr int32_t kOptimizeBit = 1;
  static constexpr int32_t kFlushBit = 2;
  static constexpr int32_t kRebalanceBit = 3;
  static constexpr int32_t kAddBit = 4;
  static constexpr int32_t kRemoveBit = 5;
  static constexpr int32_t kPurgeBit = 6;
  static constexpr int32_t kReadListBit = 7;

  // The merge policy: the first threshold (the index manager sets it to
  // this divided by the number of partitions), the factor between levels
  // and the largest threshold.
  static constexpr int32_t kDefaultMinMergeDocs = 2000;
  static constexpr int32_t kMergeFactor = 10;
  static constexpr int32_t kMaxMergeDocs = 0x7fffffff;

  // Opens the partition in `directory`, whose segment names and segments
  // file start with `prefix` ("en"): recovery of an interrupted rebalance
  // (prefix + "0segments.old": with `rollBack` the list it saved comes
  // back and the segments listed since are deleted; without, the saved
  // list's segments are deleted), then the segments file is read
  // (SegmentList::Load, stored directories honoured unless `partitionId` is
  // 0).
  // When a list was found, every file of the folder named as a segment's
  // (prefix, decimal digits, '.', extension) whose segment the list does
  // not name is deleted: an interrupted merge or first flush left it. With
  // no list, nothing is deleted. `settings` is the collection's record; it
  // outlives the partition and is never freed here.
  //
  // Raises, so that the partition is not opened and nothing on disk is
  // given up or rewritten: the error of a segments file that exists but
  // cannot be opened or read whole (12 to 15; 15 for a count that disagrees
  // with its length or a listed name that is not a plain file name), the
  // error of any listed segment that cannot be opened (logged at level 1
  // with the segment and the cause), and 14 when the recovery cannot put
  // the saved list back.
  PartitionManager(Ref<Directory> directory, const WString& prefix, IndexSettings* settings, int32_t partitionId,
                   bool rollBack);
  // Flushes (a failure is logged, level 1), then releases everything.
  ~PartitionManager() override;
  PartitionManager(const PartitionManager&) = delete;
  PartitionManager& operator=(const PartitionManager&) = delete;

  // The add road, in two steps so that several documents of the partition
  // can be written at once while their order in the list stays the order in
  // which they were handed over (OrderedAppends.h):
  //   ReserveAddPlace takes the document's place in that order;
  //   AddDocument(document, place) writes the document as a one-document
  //   segment under a new name into the memory directory, before any
  //   partition lock and on whatever thread, then completes its place: once
  //   every earlier place is complete, the segment is appended to the list
  //   under the update hold (status 0x10) and the merge policy runs
  //   (MaybeMergeSegments), by this thread or by the one appending then.
  // Change 0 is sent for each place once its document is appended (or its
  // place completed without one), after every partition lock is given back,
  // by the thread that appended it. AddDocument takes ownership of
  // `document` and releases it on every path. Errors of writing or opening
  // the document's segment (its files are then deleted, its place completed
  // without it) pass to the caller; so do errors of the appends and merges
  // this thread ran, for its own document or for later ones (the appending
  // goes on after an error; the first is raised).
  // REQUIRES: every place reserved is completed once, by AddDocument or
  // GiveUpAddPlace.
  uint64_t ReserveAddPlace() { return appends_.Reserve(); }
  void AddDocument(IDocumentBase* document, uint64_t place);
  // Completes `place` without a document (change 0 is sent for it); errors
  // as AddDocument's of the appends it runs.
  void GiveUpAddPlace(uint64_t place);
  // The document handed over for `place` is replaced (a later add of its
  // URL): true when it will never be appended (its place ends without it,
  // whenever its write completes); false when its append has begun or
  // ended, so that a removal (which waits for the update hold the append
  // runs under) reaches it.
  bool WithdrawAddPlace(uint64_t place);
  // Both steps at once (null: nothing happens).
  void AddDocument(IDocumentBase* document);
  // Under the update hold (status 0x04): merges every segment still in
  // memory into one segment on disk, then writes every segment's pending
  // deletions. Errors of the merge (see MergeSegments) or of a deletions
  // file (14) pass to the caller; the deletions are then not all written.
  void Flush();
  // Under the update hold (status 0x02): leaves at most one segment, in the
  // partition's folder, without deleted documents (merges everything when
  // there is more than one segment, or one that is in memory, has
  // deletions or lies in another folder). Errors as MergeSegments.
  void Optimize();
  // The partition's index for searching: the cached one, or one built now
  // over the segments on disk (the first segment itself when there is one,
  // a MultipleIndexProcessing over them when there are more); empty when no
  // segment is on disk. Cached until the list changes.
  Ref<IIndex> GetIndex();

  // The size-tiered policy: while the trailing segments each smaller than
  // the threshold (sizes in documents including deleted ones) add up to
  // it, merges them and multiplies the threshold by 10 (computed in 64
  // bits). REQUIRES: the update hold. Errors as MergeSegments. After an
  // add whose policy merge failed, the adds run it again only once the
  // threshold's number of documents more wait in memory (any merge that
  // succeeds, a flush's, ends the wait).
  void MaybeMergeSegments();
  // Merges the segments from `from` to the end into one new segment in the
  // partition's folder, writes the new list durably, swaps it in, marks the
  // sources for deletion and sends change 1 (with the places appended
  // until then, whose documents it took to disk). A merge that keeps no live
  // document writes no segment but still shortens the list. REQUIRES: the
  // update hold. On a failure of the merger, of opening the new segment or
  // of the segments file (14) the new segment's files are deleted and the
  // error passes on with the list, the file, the cached index and every
  // source unchanged (the documents still in memory stay there for a later
  // merge), and the failure is written to the general log with the
  // partition's folder. When the file was renamed into place but the folder
  // could not be synced, the new list is in force, the sources are kept
  // until a later write of the list is durable, and 14 is raised.
  void MergeSegments(int32_t from);

  // Under the update hold made exclusive: drops every segment's cached
  // readers and the cached index; then the partition's folders give back
  // the descriptors of every file that is idle (Directory::
  // ReleaseIdleDescriptors) and the journal closes. Everything opens again
  // at its next use.
  void ReleaseReaders();
  // Under the update hold made exclusive: passes the flag to every segment.
  void SetReadOnly(bool readOnly);
  // The index part of a delta package: under a shared hold, copies the live
  // documents of the first segment from number `first` on (deleted ones
  // dropped) into `target` as one segment under a new name of this
  // partition, and writes target's prefix + "0segments" directly (format
  // -5, this partition's counter) listing that segment with an empty
  // folder; the list is empty when no document was copied. Nothing is
  // written for a partition without segments. With a `translation`
  // (borrowed), the copy is written for another collection
  // (SegmentMerger::SetTranslation). Raises the errors of the merge and of
  // the target (12, 14, 15) and of MakeValuesDurable; the copy's files and
  // the list are then deleted again.
  void WriteMergedCopy(const Ref<Directory>& target, int32_t first, ValueNumberTranslation* translation = nullptr);
  // Applying a delta package: takes the segments listed in the segments
  // file of the folder `path` (stored folders ignored) into the list, after
  // the segments on disk and before those still in memory; their files stay
  // in that folder, the partition's segments file is not rewritten (the
  // caller optimizes next) and the counter keeps its value. The document
  // count is recounted and the cached index dropped. A folder without a
  // segments file changes nothing. Raises, with nothing changed: 20 for a
  // folder that does not exist, 12 for a listed name that is not a plain
  // file name (empty, "." or "..", a separator or a control character), 15
  // for a list that cannot be read whole (ReadSegmentsFile), and the errors
  // of opening a listed segment. Answers the segments taken.
  std::vector<Ref<Segment>> ReloadSegments(const WString& path);
  // Takes `segments`, taken by ReloadSegments, out of the list again where
  // they still are (a merge that moves their documents into the partition's
  // folder failed, and their folder is about to go). The segments file is
  // not rewritten; the document count is recounted and the cached index
  // dropped.
  void DropReloadedSegments(const std::vector<Ref<Segment>>& segments);
  // The segments ReloadSegments would take from the folder `path`, opened
  // (none for a folder without a segments file), with its errors; the
  // partition does not change.
  std::vector<Ref<Segment>> OpenPackageSegments(const WString& path) const;

  // Removals. Each runs under the update hold
  // (status 0x20) and only marks documents deleted: the marks reach the
  // ".del" files with the next Flush, and the documents leave the segment
  // files with the next merge. They answer how many documents they deleted.
  //
  // Deletes every live document whose "__url" is `url` as written: of the
  // documents that hold its term (" .a.__url." + the lower-cased URL, or
  // that of an index written before, LegacyUrlTerm), those whose URL
  // fingerprint is the URL's (IIndex::HasUrl), so that a URL that differs
  // in letter case names another document. A segment written before URL
  // fingerprints were kept goes by the term alone, as it always did.
  int32_t RemoveDocument(const WString& url);
  // Deletes every live document that holds the exact index term `term`,
  // on disk and among the documents still in memory (added since the last
  // merge, which then leaves them out). When any was deleted, the term is
  // journalled (AddDeletedUrl). With `deletedInMemory`, the URL
  // fingerprints (UrlFingerprint of "__url" as written) of the documents
  // it deleted among those still in memory are appended to it. Errors of
  // reading the index pass to the caller; what was deleted before stays
  // deleted (and is not journalled).
  int32_t RemoveDocumentsByTerm(const WString& term, std::vector<uint64_t>* deletedInMemory = nullptr);
  // Deletes the live documents on disk whose "__LMT" time is before local
  // midnight of today minus `days` days. Documents without a "__LMT" value
  // stay; nothing is journalled; nothing happens when the collection
  // defines no sortable "__LMT".
  int32_t PurgeOlderThan(int32_t days);
  // Empties the partition (status 0x40, the hold made exclusive): an
  // empty list is written as the segments file (with the segment counter,
  // so new names continue the sequence) before anything goes; then every
  // segment is marked for deletion (its files go with its last holder), the
  // document count and the cached index are dropped, and the collection's
  // categorization model (prefix + "_model.dat") and the journal are
  // deleted. A crash at any point leaves a partition that opens whole, as
  // before or empty. Raises 14, with nothing changed, when the empty list
  // cannot be put in place; when it is in place but its folder cannot be
  // synced, the partition is empty, the old segments' files are kept until
  // a later list is durable (MergeSegments), and 14 is raised.
  void Purge();
  // Journals `word` with the current time when the collection's
  // SaveDeltaInformation is set; failures are logged, never raised.
  void AddDeletedUrl(const WString& word);
  // Writes the words journalled after `since` (seconds since 1970) to
  // "Deleted.txt" in `target`, one per line; true when at least one was
  // written. Without a journal (none open and none on disk) or when its
  // query fails, no file is written and the result is false. Raises the
  // target's errors of creating or writing the file (12, 14), and 27 when
  // the journal stays locked beyond its busy wait (no file written).
  bool ExportDeletedUrls(const Ref<Directory>& target, int32_t since);
  // Appends the UTF-8 words journalled after `since`, in journal order (the
  // index manager writes the words of every partition into one file).
  // False, as for ExportDeletedUrls, without a journal or when its query
  // fails; the words found before a failure stay. Raises 27 as
  // ExportDeletedUrls does.
  bool ListDeletedUrls(int32_t since, std::vector<std::string>& words);
  // Removes the documents of every term listed in `source`'s "Deleted.txt"
  // (RemoveDocumentsByTerm, which journals them again), reading the file
  // in pieces; nothing when the file is missing. A line too long to hold a
  // term is skipped with a log line (ReadDeletedWords). Raises the errors
  // of reading the file and of the removals; the removals before stay.
  void ImportDeletedUrls(const Ref<Directory>& source);

  void AddChangeListener(PartitionManagerChangeListener* listener);
  // Calls every listener, in the order they were added, with {change,
  // partition id, searchable places}.
  void NotifyListeners(int32_t change, uint64_t searchablePlaces = 0);
  // The prefix and the next value of the segment counter in decimal.
  WString NewSegmentName();
  // A new segment name for the partition's folder, cleared of every file an
  // unfinished segment of that name left there.
  WString ClaimSegmentName();
  static Ref<RAMDirectory> CreateRamDirectory();

  int32_t GetPartitionId() const { return partitionId_; }
  const WString& GetPrefix() const { return prefix_; }
  Ref<Directory> GetDirectory() const { return directory_; }
  // Where the one-document segments wait for their merge.
  Ref<RAMDirectory> GetMemoryDirectory() const { return memoryDirectory_; }
  // Live documents as last counted.
  int32_t GetDocumentCount() const { return documentCount_; }
  // The add places whose documents (or their absence) have been appended
  // to the list so far: places are appended in order, so every place
  // below this number is in the list, in memory or merged to disk.
  uint64_t GetAppendedPlaces() const { return appendedPlaces_; }
  int32_t GetSegmentCounter() const { return segmentCounter_; }
  int32_t GetMinMergeDocs() const { return minMergeDocs_; }
  void SetMinMergeDocs(int32_t value) { minMergeDocs_ = value; }
  // The status word (under the status lock).
  uint32_t GetStatus();
  // The segments on disk and those still in memory, read under a shared
  // hold.
  struct SegmentCounts {
    int32_t onDisk = 0;
    int32_t inMemory = 0;
  };
  SegmentCounts GetSegmentCounts();
  // The bytes of the partition's index on disk: the files of its segments on
  // disk and its segments file, read under a shared hold. Other files of
  // its folder (a collection's own, leftovers) do not count.
  uint64_t GetIndexBytes();

  // The update hold with a status bit for a scope: a rebalance holds it
  // around its SegmentListReplacement.
  class LockScope {
   public:
    LockScope(PartitionManager& partition, int32_t bit) : partition_(partition), bit_(bit) {
      partition_.LockPartition(bit_);
    }
    ~LockScope() { partition_.UnlockPartition(bit_); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

   private:
    PartitionManager& partition_;
    int32_t bit_;
  };

 private:
  friend class SegmentListReplacement;

  void Open(bool rollBack);
  // Takes the update hold, then sets status bit 1 << `bit`.
  void LockPartition(int32_t bit);
  // Gives the update hold up, then clears the bit.
  void UnlockPartition(int32_t bit);
  // Writes the current list (with the counter) as the segments file,
  // durably. REQUIRES: the update hold. Raises 14 when the new file is not
  // in place (the previous one is); see MergeSegments for a folder that
  // cannot be synced.
  void WriteSegments();
  // Writes `segments` with the counter as the segments file (see
  // SegmentList::Write), after MakeValuesDurable; a durable write marks the
  // sources kept by an earlier one that was not.
  SegmentList::Durability WriteSegmentsList(const std::vector<Ref<Segment>>& segments);
  // The value numbers a list may name are in durable storage before it is
  // written (AttributeAndFieldManager::MakeValuesDurable).
  void MakeValuesDurable();
  // Marks the sources kept by a write that was not durable, once a later
  // one is.
  void MarkAwaitingSources();
  // Sets the document count to the live documents of the list. REQUIRES:
  // the update hold made exclusive.
  void RecountDocuments();
  void DropCachedIndex();
  // The cached index, built when missing, for the update holder (who may
  // not take a shared hold and reads the list without one).
  Ref<IIndex> GetIndexForUpdate();
  // Builds the cached index over the segments on disk. REQUIRES: the list
  // lock, and a shared hold or the update hold.
  void BuildCachedIndex();
  // RemoveDocumentsByTerm without its own hold, of the holders of the term
  // that `isChosen` (may be empty: all) chooses. REQUIRES: the update hold.
  int32_t RemoveByTermLocked(const WString& term, const std::function<bool(IIndex&, int32_t)>& isChosen = nullptr,
                             std::vector<uint64_t>* deletedInMemory = nullptr);
  void SetStatusBits(uint32_t bits, bool set);
  // Appends a written document's segment (none, or its place withdrawn:
  // nothing) and runs the merge policy; sends change 0 on every path, the
  // locks given back.
  void AppendAddedSegment(Ref<Segment> segment);
  // The next place's append begins: false when that place was withdrawn.
  bool BeginAppend();

  const int32_t partitionId_;
  const WString prefix_;
  const Ref<Directory> directory_;
  const Ref<RAMDirectory> memoryDirectory_;
  IndexSettings* const settings_;
  // "deleted.db": the terms of the removals, for delta packages.
  DeletedUrlJournal journal_;
  SegmentList list_;

  UpgradableLock operationLock_;
  // Changed only under the exclusive mode.
  std::vector<Ref<Segment>> segments_;
  int32_t addedSegments_ = 0;
  // After a failed policy merge, the adds merge again once addedSegments_
  // reaches this; 0 otherwise (update holder only).
  int32_t policyRetryAt_ = 0;
  // Merged sources whose list is in place but not known to be durable
  // (update holder only).
  std::vector<Ref<Segment>> awaitingDeletion_;

  Mutex listLock_;
  Ref<IIndex> cachedIndex_;

  OrderedAppends appends_;
  // The places appended so far (GetAppendedPlaces); counted by the thread
  // appending, read by any.
  std::atomic<uint64_t> appendedPlaces_{0};
  // The places whose append has begun (all below appendsBegun_), and those
  // withdrawn before theirs began.
  Mutex withdrawLock_;
  uint64_t appendsBegun_ = 0;
  std::set<uint64_t> withdrawnPlaces_;

  std::atomic<int32_t> minMergeDocs_{kDefaultMinMergeDocs};
  const int32_t mergeFactor_ = kMergeFactor;
  const int32_t maxMergeDocs_ = kMaxMergeDocs;

  Mutex listenerLock_;
  std::vector<PartitionManagerChangeListener*> listeners_;

  std::atomic<int32_t> segmentCounter_{0};
  std::atomic<int32_t> documentCount_{0};

  Mutex statusLock_;
  uint32_t status_ = 0;
};

}  // namespace Toveld
