#include "index/partition/PartitionManager.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_set>

#include "index/format/CorruptFile.h"
#include "index/DocumentInterfaces.h"
#include "index/InternalDocumentBase.h"
#include "index/multi/MultipleIndexProcessing.h"
#include "index/merge/SegmentMerger.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// The number of a segment name `prefix` + decimal digits; -1 for any other
// name. Saturates instead of overflowing.
int64_t SegmentNumber(WStringView name, WStringView prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return -1;
  int64_t number = 0;
  for (WChar c : name.substr(prefix.size())) {
    if (c < u'0' || c > u'9') return -1;
    number = std::min<int64_t>(number * 10 + (c - u'0'), std::numeric_limits<int32_t>::max() + int64_t{1});
  }
  return number;
}

// The segment name of a segment file (the part before the first '.'), or
// empty when the file name has no extension.
WStringView SegmentNameOfFile(WStringView fileName) {
  const size_t dot = fileName.find(u'.');
  return dot == WStringView::npos ? WStringView() : fileName.substr(0, dot);
}

// A stored folder path with '/' separators and one trailing '/'.
WString NormalizedFolder(WStringView path) {
  WString folder(path);
  std::replace(folder.begin(), folder.end(), u'\\', u'/');
  if (folder.back() != u'/') folder.push_back(u'/');
  return folder;
}

}  // namespace

PartitionManager::PartitionManager(Ref<Directory> directory, const WString& prefix, IndexSettings* settings,
                                   int32_t partitionId, bool rollBack)
    : partitionId_(partitionId),
      prefix_(prefix),
      directory_(std::move(directory)),
      memoryDirectory_(CreateRamDirectory()),
      settings_(settings),
      journal_(*directory_) {
  Open(rollBack);
}

PartitionManager::~PartitionManager() {
  try {
    Flush();
  } catch (const ServerRuntimeError& e) {
    OutputToLog(1, "Partition %d could not be flushed when it was closed (%ls[%d])", partitionId_, e.message, e.code);
  } catch (const std::exception& e) {
    OutputToLog(1, "Partition %d could not be flushed when it was closed (%s)", partitionId_, e.what());
  }
}

WString PartitionManager::FileName(WStringView suffix) const {
  WString name = prefix_;
  name.append(kSegmentsFileName);
  name.append(suffix);
  return name;
}

Ref<RAMDirectory> PartitionManager::CreateRamDirectory() { return MakeRef<RAMDirectory>(); }

void PartitionManager::Open(bool rollBack) {
  const WString listName = FileName(u"");
  const WString oldName = FileName(kOldFileSuffix);
  if (directory_->FileExists(oldName)) {
    if (rollBack) {
      // The rebalance did not finish: the segments it listed go and the list
      // it saved comes back. Interrupted here, the next opening does the
      // same again.
      DeleteListedSegments(listName);
      PutOldListBack();
      OutputToLog(1, "Partition %d: the list of an unfinished rebalance was rolled back", partitionId_);
    } else {
      CommitOldSegments();
    }
  }
  LockScope lock(*this, kReadListBit);
  ExclusiveHold exclusive(operationLock_);
  const bool found = ReadSegments(directory_, segments_, partitionId_);
  TidySegmentFiles(found);
}

bool PartitionManager::ReadSegments(Ref<Directory> directory, std::vector<Ref<Segment>>& segments,
                                    int32_t useStoredDirectories) {
  segments.clear();
  documentCount_ = 0;
  addedSegments_ = 0;
  ListedSegments listed = LoadSegmentsList(directory, useStoredDirectories != 0);
  segments = std::move(listed.segments);
  if (listed.found) segmentCounter_ = listed.counter;
  documentCount_ = listed.documents;
  return listed.found;
}

WString PartitionManager::ReadListFile(Directory& directory, SegmentsFileList& list) {
  const WString listName = FileName(u"");
  const WString newName = FileName(kNewFileSuffix);
  const WString legacyName(kLegacySegmentsFileName);
  if (directory.FileExists(listName)) {
    // A list that exists must be read: an empty list in its place would be
    // written over it by the next merge.
    list = ReadSegmentsFile(*directory.OpenInput(listName));
    return listName;
  }
  if (directory.FileExists(newName)) {
    // The list is only ever taken away once its successor is complete, so
    // a ".new" without the list is either that successor or the first list
    // of the partition cut short before it took effect.
    try {
      list = ReadSegmentsFile(*directory.OpenInput(newName));
    } catch (const ServerRuntimeError& e) {
      OutputToLog(1, "Ignoring %ls, an unfinished first segments file (%ls[%d])", newName, e.message, e.code);
      return WString();
    }
    return newName;
  }
  if (directory.FileExists(legacyName)) {
    list = ReadSegmentsFile(*directory.OpenInput(legacyName));
    return legacyName;
  }
  return WString();
}

PartitionManager::ListedSegments PartitionManager::LoadSegmentsList(const Ref<Directory>& directory,
                                                                    bool useStoredDirectories) {
  ListedSegments result;
  SegmentsFileList list;
  const WString listName = ReadListFile(*directory, list);
  if (listName.empty()) return result;
  result.found = true;
  result.counter = list.counter;
  std::vector<Ref<Directory>> folders;
  for (const SegmentsFileEntry& entry : list.entries) {
    result.segments.push_back(OpenListedSegment(entry, listName, directory, useStoredDirectories, folders));
    result.documents += entry.documents;
  }
  return result;
}

Ref<Segment> PartitionManager::OpenListedSegment(const SegmentsFileEntry& entry, const WString& listName,
                                                 const Ref<Directory>& directory, bool useStoredDirectories,
                                                 std::vector<Ref<Directory>>& folders) {
  if (!IsPlainFileName(entry.name)) {
    OutputToLog(1, "Partition %d: %ls lists \"%ls\", which is not a plain file name; the partition is not opened",
                partitionId_, listName, entry.name);
    ThrowCorruptFile(listName);
  }
  try {
    Ref<Directory> folder = directory;
    if (useStoredDirectories && !entry.directory.empty()) {
      const WString path = NormalizedFolder(entry.directory);
      // The partition's own folder stays one directory object, so that its
      // segments are recognised as the partition's.
      if (path != FolderPathOf(*directory)) {
        auto known = std::find_if(folders.begin(), folders.end(),
                                  [&](const Ref<Directory>& d) { return FolderPathOf(*d) == path; });
        if (known == folders.end()) {
          folders.push_back(settings_->System->OpenDirectory(path));
          known = folders.end() - 1;
        }
        folder = *known;
      }
    }
    return MakeRef<Segment>(entry.name, folder, settings_->AttributeManager, false);
  } catch (const ServerRuntimeError& e) {
    // Opened without it, the partition would write its next list without
    // it, and its documents would be lost for good although the cause may
    // pass (too many open files, no permission, a device error).
    OutputToLog(1, "Partition %d: the segment %ls listed in %ls cannot be opened (%ls[%d]); the partition is not opened",
                partitionId_, entry.name, listName, e.message, e.code);
    throw;
  }
}

void PartitionManager::TidySegmentFiles(bool listFound) {
  std::vector<WString> names;
  if (!directory_->List(names)) return;
  int64_t counter = segmentCounter_;
  // The names the list gives, in whatever folder: a file of this folder
  // under such a name is never taken for a leftover.
  std::unordered_set<WString, WideStringHash, std::equal_to<>> listed;
  for (const Ref<Segment>& segment : segments_) {
    listed.insert(segment->GetName());
    if (segment->GetDirectory() != directory_) continue;
    // A counter behind a listed name would hand that name out again.
    counter = std::max(counter, SegmentNumber(segment->GetName(), prefix_));
  }
  if (!listFound) {
    // Without a list the counter says nothing about the files found: keep
    // them, and number new segments after them.
    for (const WString& name : names) counter = std::max(counter, SegmentNumber(SegmentNameOfFile(name), prefix_));
    if (counter > segmentCounter_) {
      OutputToLog(1, "Partition %d has segment files but no segments file; they are kept", partitionId_);
    }
  } else {
    // Every segment of the folder is listed once it is in use, so the files
    // of any other segment name were left by a merge or a first flush that
    // never reached the list. While a rebalance may still be rolled back,
    // the segments its saved list names are kept too: only the names above
    // the counter, never handed to a list yet, go then.
    const bool rollBackPending = directory_->FileExists(FileName(kOldFileSuffix));
    for (const WString& name : names) {
      const WStringView segmentName = SegmentNameOfFile(name);
      const int64_t number = SegmentNumber(segmentName, prefix_);
      if (number < 0 || listed.count(segmentName) != 0 || (rollBackPending && number <= counter)) continue;
      OutputToLog(1, "Deleting %ls, a segment file the list of partition %d does not name", name, partitionId_);
      directory_->DeleteFile(name);
    }
  }
  segmentCounter_ = static_cast<int32_t>(std::min<int64_t>(counter, std::numeric_limits<int32_t>::max()));
}

WString PartitionManager::NewSegmentName() { return FormatWide(u"%ls%d", prefix_, ++segmentCounter_); }

WString PartitionManager::ClaimSegmentName() {
  WString name = NewSegmentName();
  // A new segment must never pick up what an unfinished one of the same
  // name left, the deletions being written (".tmp") included.
  Segment::DeleteFiles(*directory_, name);
  return name;
}

void PartitionManager::LockPartition(int32_t bit) {
  operationLock_.LockUpdate();
  SetStatusBits(1u << bit, true);
}

void PartitionManager::UnlockPartition(int32_t bit) {
  operationLock_.UnlockUpdate();
  SetStatusBits(1u << bit, false);
}

void PartitionManager::SetStatusBits(uint32_t bits, bool set) {
  MutexGuard guard(statusLock_);
  status_ = set ? status_ | bits : status_ & ~bits;
}

uint32_t PartitionManager::GetStatus() {
  MutexGuard guard(statusLock_);
  return status_;
}

PartitionManager::SegmentCounts PartitionManager::GetSegmentCounts() {
  SharedHold shared(operationLock_);
  return {static_cast<int32_t>(segments_.size()) - addedSegments_, addedSegments_};
}

void PartitionManager::AddChangeListener(PartitionManagerChangeListener* listener) {
  MutexGuard guard(listenerLock_);
  listeners_.push_back(listener);
}

void PartitionManager::NotifyListeners(int32_t change) {
  std::vector<PartitionManagerChangeListener*> listeners;
  {
    MutexGuard guard(listenerLock_);
    listeners = listeners_;
  }
  const PartitionChangeEvent event(change, partitionId_);
  for (PartitionManagerChangeListener* listener : listeners) listener->OnPartitionChange(event);
}

void PartitionManager::AddDocument(IDocumentBase* document) {
  if (document == nullptr) return;
  // Destroyed last: change 0 goes out after the document and every lock
  // are released, whatever happened.
  struct AddEnded {
    PartitionManager& partition;
    ~AddEnded() {
      try {
        partition.NotifyListeners(kPartitionAddEnded);
      } catch (...) {
        OutputToLog(1, "Partition %d: a listener failed on the end of an add", partition.partitionId_);
      }
    }
  } addEnded{*this};
  const std::unique_ptr<IDocumentBase, InterfaceReleaser> owned(document);
  MethodTrace trace(u"PartitionManager::AddDocument");
  auto* internal = dynamic_cast<InternalDocumentBase*>(document);
  if (internal == nullptr) throw ServerRuntimeError::WithText(kErrorInternal, u"The document cannot write itself into the index");

  const WString name = NewSegmentName();
  Ref<Segment> segment;
  Segment::DeleteFiles(*memoryDirectory_, name);
  try {
    internal->IndexDocument(memoryDirectory_, name, settings_);
    segment = MakeRef<Segment>(name, memoryDirectory_, settings_->AttributeManager, false);
  } catch (...) {
    Segment::DeleteFiles(*memoryDirectory_, name);
    throw;
  }

  LockScope lock(*this, kAddBit);
  {
    ExclusiveHold exclusive(operationLock_);
    segments_.push_back(std::move(segment));
    ++addedSegments_;
    ++documentCount_;
  }
  OutputToLog(3, "New Document Segment Added %ls", name);
  MaybeMergeSegments();
}

void PartitionManager::MaybeMergeSegments() {
  // 64 bits: ten times a threshold near the largest may not fit in 32.
  int64_t target = minMergeDocs_;
  while (target >= 1 && target <= maxMergeDocs_) {
    int64_t sum = 0;
    size_t first = segments_.size();
    while (first > 0) {
      const int64_t size = segments_[first - 1]->GetMaxDocument();
      if (size >= target) break;
      sum += size;
      --first;
    }
    if (sum < target) return;
    MergeSegments(static_cast<int32_t>(first));
    target *= mergeFactor_;
  }
}

void PartitionManager::MergeSegments(int32_t from) {
  MethodTrace trace(u"PartitionManager::MergeSegments");
  const size_t first = static_cast<size_t>(std::clamp<int64_t>(from, 0, static_cast<int64_t>(segments_.size())));
  const WString name = ClaimSegmentName();
  SegmentMerger merger;
  for (size_t i = first; i < segments_.size(); ++i) merger.AddSource(segments_[i]);

  std::vector<Ref<Segment>> next(segments_.begin(), segments_.begin() + static_cast<ptrdiff_t>(first));
  ListWrite written;
  try {
    if (merger.Merge(directory_, name, 0, 0, SegmentMerger::kAllDocuments)) {
      next.push_back(MakeRef<Segment>(name, directory_, settings_->AttributeManager, false));
    }
    // The list without the sources is on disk before any source is given
    // up.
    written = WriteSegmentsList(next);
  } catch (...) {
    next.clear();  // the new segment lets its files go
    Segment::DeleteFiles(*directory_, name);
    throw;
  }

  std::vector<Ref<Segment>> sources;
  {
    MutexGuard listGuard(listLock_);
    DropCachedIndex();
    ExclusiveHold exclusive(operationLock_);
    sources.assign(segments_.begin() + static_cast<ptrdiff_t>(first), segments_.end());
    segments_ = std::move(next);
    addedSegments_ = 0;
    RecountDocuments();
  }
  if (written == ListWrite::Durable) {
    for (const Ref<Segment>& source : sources) source->MarkForDeletion();
  } else {
    awaitingDeletion_.insert(awaitingDeletion_.end(), sources.begin(), sources.end());
  }
  sources.clear();
  OutputToLog(3, "New segment ready");
  NotifyListeners(kPartitionSegmentsMerged);
  if (written != ListWrite::Durable) ThrowListNotDurable();
}

void PartitionManager::ThrowListNotDurable() const {
  throw ServerRuntimeError::WithText(
      kErrorWriteBytes, FormatWide(u"The segments file %ls is in place, but its folder could not be synced", FileName(u"")));
}

void PartitionManager::WriteSegments() {
  if (WriteSegmentsList(segments_) != ListWrite::Durable) ThrowListNotDurable();
}

PartitionManager::ListWrite PartitionManager::WriteSegmentsList(const std::vector<Ref<Segment>>& segments) {
  std::vector<SegmentsFileEntry> entries;
  entries.reserve(segments.size());
  for (const Ref<Segment>& segment : segments) {
    entries.push_back({segment->GetName(), segment->GetDirectoryPath(), segment->GetNumberOfDocuments()});
  }
  const WString listName = FileName(u"");
  const WString newName = FileName(kNewFileSuffix);
  bool replaced;
  try {
    WriteSegmentsFile(*directory_, newName, segmentCounter_, entries);
    replaced = directory_->ReplaceDurably(newName, listName);
  } catch (...) {
    // An unfinished ".new" must not be read as the list by a later opening.
    directory_->DeleteFile(newName);
    throw;
  }
  if (!replaced && directory_->FileExists(newName)) {
    directory_->DeleteFile(newName);
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot replace the file %ls by %ls", listName, newName));
  }
  if (!replaced) {
    OutputToLog(1, "%ls was replaced, but its folder could not be synced", listName);
    return ListWrite::InPlaceNotDurable;
  }
  MarkAwaitingSources();
  return ListWrite::Durable;
}

void PartitionManager::MarkAwaitingSources() {
  for (const Ref<Segment>& segment : awaitingDeletion_) segment->MarkForDeletion();
  awaitingDeletion_.clear();
}

void PartitionManager::Flush() {
  MethodTrace trace(u"PartitionManager::Flush");
  LockScope lock(*this, kFlushBit);
  if (addedSegments_ != 0) MergeSegments(static_cast<int32_t>(segments_.size()) - addedSegments_);
  for (const Ref<Segment>& segment : segments_) segment->WriteDeletions();
}

void PartitionManager::Optimize() {
  MethodTrace trace(u"PartitionManager::Optimize");
  LockScope lock(*this, kOptimizeBit);
  if (segments_.size() > 1) {
    MergeSegments(0);
  } else if (segments_.size() == 1) {
    Segment& only = *segments_.front();
    if (addedSegments_ != 0 || only.GetMaxDocument() != only.GetNumberOfDocuments() ||
        only.GetDirectory() != directory_) {
      MergeSegments(0);
    }
  }
}

Ref<IIndex> PartitionManager::GetIndex() {
  MethodTrace trace(u"PartitionManager::GetIndex");
  MutexGuard listGuard(listLock_);
  if (cachedIndex_) {
    OutputToLog(3, "Returning Existing Reader for id=%d", partitionId_);
    return cachedIndex_;
  }
  SharedHold shared(operationLock_);
  BuildCachedIndex();
  return cachedIndex_;
}

Ref<IIndex> PartitionManager::GetIndexForUpdate() {
  MutexGuard listGuard(listLock_);
  if (!cachedIndex_) BuildCachedIndex();
  return cachedIndex_;
}

void PartitionManager::BuildCachedIndex() {
  OutputToLog(3, "Creating New Index Reader for Partition id=%d", partitionId_);
  // The one-document segments in memory are not searchable until merged.
  const int32_t onDisk = static_cast<int32_t>(segments_.size()) - addedSegments_;
  if (onDisk == 1) {
    OutputToLog(3, "Opening up single Segment for id=%d", partitionId_);
    cachedIndex_ = Ref<IIndex>(segments_.front().get());
  } else if (onDisk > 1) {
    OutputToLog(3, "Opening up multiple Segments for id=%d", partitionId_);
    const std::vector<Ref<IIndex>> parts(segments_.begin(), segments_.begin() + onDisk);
    cachedIndex_ = MakeRef<MultipleIndexProcessing>(parts, onDisk, false);
  }
  SetStatusBits(kStatusIndexCached, static_cast<bool>(cachedIndex_));
  OutputToLog(3, "New Index Reader Created for id=%d", partitionId_);
}

void PartitionManager::RecountDocuments() {
  int32_t documents = 0;
  for (const Ref<Segment>& segment : segments_) documents += segment->GetNumberOfDocuments();
  documentCount_ = documents;
}

void PartitionManager::DropCachedIndex() {
  cachedIndex_ = nullptr;
  SetStatusBits(kStatusIndexCached, false);
}

void PartitionManager::DeleteListedSegments(const WString& fileName) {
  SegmentsFileList list;
  try {
    list = ReadSegmentsFile(*directory_->OpenInput(fileName));
  } catch (const ServerRuntimeError&) {
    return;
  }
  for (const SegmentsFileEntry& entry : list.entries) {
    if (IsPlainFileName(entry.name)) Segment::DeleteFiles(*directory_, entry.name);
  }
}

void PartitionManager::CommitOldSegments() {
  MutexGuard listGuard(listLock_);
  const WString oldName = FileName(kOldFileSuffix);
  DeleteListedSegments(oldName);
  directory_->DeleteFile(oldName);
  // The replaced segments still in memory were copied by the rebalance.
  for (const Ref<Segment>& segment : replacedSegments_) {
    if (segment->GetDirectory().get() == memoryDirectory_.get()) segment->MarkForDeletion();
  }
  replacedSegments_.clear();
  replacing_ = false;
  DropCachedIndex();
}

void PartitionManager::ReplaceSegments(const WString& name, int32_t documents) {
  Ref<Segment> replacement;
  if (documents != 0) replacement = MakeRef<Segment>(name, directory_, settings_->AttributeManager, false);
  const WString listName = FileName(u"");
  const WString oldName = FileName(kOldFileSuffix);
  bool swapped = false;
  try {
    {
      MutexGuard listGuard(listLock_);
      if (!replacing_) {
        // Kept, those in memory too, until the rebalance commits or rolls
        // back.
        replacing_ = true;
        replacedSegments_ = segments_;
        replacedAdded_ = addedSegments_;
      }
    }
    if (directory_->FileExists(listName)) {
      if (!directory_->RenameFile(listName, oldName) || !directory_->Sync()) {
        throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot rename %ls to %ls", listName, oldName));
      }
    } else {
      // A partition that never wrote a list keeps an empty one, so that a
      // roll-back takes the new segment out again.
      WriteSegmentsFile(*directory_, oldName, segmentCounter_, {});
      if (!directory_->Sync()) throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot sync %ls", oldName));
    }
    {
      MutexGuard listGuard(listLock_);
      ExclusiveHold exclusive(operationLock_);
      segments_.clear();
      if (replacement) segments_.push_back(std::move(replacement));
      documentCount_ = documents;
      addedSegments_ = 0;
      swapped = true;
    }
    WriteSegments();
  } catch (...) {
    if (!swapped && documents != 0) {
      // Nothing refers to the new segment yet.
      replacement = nullptr;
      Segment::DeleteFiles(*directory_, name);
    }
    throw;
  }
}

void PartitionManager::PutOldListBack() {
  const WString listName = FileName(u"");
  const WString oldName = FileName(kOldFileSuffix);
  if (!directory_->ReplaceDurably(oldName, listName)) {
    throw ServerRuntimeError::WithText(kErrorWriteBytes, FormatWide(u"Cannot put %ls back in the place of %ls", oldName, listName));
  }
}

void PartitionManager::RollBackReplacedSegments() {
  MutexGuard listGuard(listLock_);
  if (!replacing_) return;
  if (directory_->FileExists(FileName(kOldFileSuffix))) PutOldListBack();
  std::vector<Ref<Segment>> replacement;
  {
    ExclusiveHold exclusive(operationLock_);
    replacement.swap(segments_);
    segments_.swap(replacedSegments_);
    addedSegments_ = replacedAdded_;
    RecountDocuments();
  }
  for (const Ref<Segment>& segment : replacement) {
    if (std::find(segments_.begin(), segments_.end(), segment) == segments_.end()) segment->MarkForDeletion();
  }
  replacing_ = false;
  DropCachedIndex();
  OutputToLog(1, "Partition %d: the replaced list was rolled back", partitionId_);
}

void PartitionManager::ReleaseReaders() {
  UpdateHold update(operationLock_);
  MutexGuard listGuard(listLock_);
  ExclusiveHold exclusive(operationLock_);
  for (const Ref<Segment>& segment : segments_) segment->ReleaseReaders();
  DropCachedIndex();
}

void PartitionManager::SetReadOnly(bool readOnly) {
  UpdateHold update(operationLock_);
  ExclusiveHold exclusive(operationLock_);
  for (const Ref<Segment>& segment : segments_) segment->SetReadOnly(readOnly);
}

int32_t PartitionManager::CollectSegments(SegmentMerger& merger) {
  MutexGuard listGuard(listLock_);
  int32_t documents = 0;
  for (const Ref<Segment>& segment : segments_) {
    merger.AddSource(segment);
    documents += segment->GetNumberOfDocuments();
  }
  return documents;
}

void PartitionManager::WriteMergedCopy(const Ref<Directory>& target, int32_t first) {
  SharedHold shared(operationLock_);
  if (segments_.empty()) return;
  SegmentMerger merger;
  merger.AddSource(segments_.front());
  const WString name = NewSegmentName();
  const WString listName = FileName(u"");
  // Only a fresh name is written: the target may hold files of the name.
  Segment::DeleteFiles(*target, name);
  try {
    std::vector<SegmentsFileEntry> entries;
    if (merger.Merge(target, name, 0, first, SegmentMerger::kAllDocuments)) {
      entries.push_back({name, WString(), merger.GetDocumentsWritten()});
    }
    WriteSegmentsFile(*target, listName, segmentCounter_, entries);
  } catch (...) {
    Segment::DeleteFiles(*target, name);
    target->DeleteFile(listName);
    throw;
  }
}

void PartitionManager::ReloadSegments(const WString& path) {
  const Ref<Directory> source = settings_->System->OpenDirectory(path);
  SegmentsFileList list;
  if (ReadListFile(*source, list).empty()) return;
  // The names come from a package: each must stay inside its folder.
  for (const SegmentsFileEntry& entry : list.entries) {
    if (!IsPlainFileName(entry.name)) {
      throw ServerRuntimeError::WithText(
          kErrorFileNotFound, FormatWide(u"The segments file in %ls lists the segment name \"%ls\", which is not a plain file "
                         u"name; no segment was taken",
                         path, entry.name));
    }
  }
  std::vector<Ref<Segment>> reloaded;
  for (const SegmentsFileEntry& entry : list.entries) {
    reloaded.push_back(MakeRef<Segment>(entry.name, source, settings_->AttributeManager, false));
  }

  LockScope lock(*this, kReadListBit);
  MutexGuard listGuard(listLock_);
  {
    ExclusiveHold exclusive(operationLock_);
    // The segments still in memory stay at the end of the list, where the
    // next flush finds them.
    segments_.insert(segments_.end() - static_cast<ptrdiff_t>(addedSegments_), reloaded.begin(), reloaded.end());
    RecountDocuments();
  }
  DropCachedIndex();
}

}  // namespace Toveld
