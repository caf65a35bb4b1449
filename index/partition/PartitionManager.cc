#include "index/partition/PartitionManager.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "index/AttributeAndFieldManager.h"
#include "index/DocumentFilter.h"
#include "index/DocumentInterfaces.h"
#include "index/InternalDocumentBase.h"
#include "index/ReservedTerms.h"
#include "index/format/FingerprintTable.h"
#include "index/format/SortedAttributeNames.h"
#include "index/merge/SegmentMerger.h"
#include "index/multi/MultipleIndexProcessing.h"
#include "runtime/DroppedException.h"
#include "runtime/ErrorCodes.h"
#include "runtime/FSDirectory.h"
#include "runtime/FileSystem.h"
#include "runtime/Format.h"
#include "runtime/Log.h"
#include "runtime/ServerRuntimeError.h"

namespace Toveld {

namespace {

// Deletes the live documents of `index` that hold `term` and that
// `isChosen` (empty: every one) chooses; how many.
int32_t DeleteHolders(IIndex& index, const WString& term, const std::function<bool(IIndex&, int32_t)>& isChosen) {
  Ref<IndexReader> reader = index.GetIndexReader();
  if (!reader) return 0;
  Ref<WordFreqStreamReader> stream =
      reader->GetWordFreqStream(term, MakeRef<DocumentFilter>(Ref<IDocumentStates>(&index), kDocumentLive));
  int32_t deleted = 0;
  for (; !stream->end; stream->Next()) {
    if (isChosen && !isChosen(index, stream->Doc())) continue;
    if (index.DeleteDocument(stream->Doc())) ++deleted;
  }
  return deleted;
}

// Local midnight at the start of the day of `now`, minus `days` days, in
// seconds since 1970, kept within 32 bits.
int32_t AgeCutoff(int32_t days, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  const int64_t cutoff = static_cast<int64_t>(std::mktime(&local)) - int64_t{days} * 86400;
  return static_cast<int32_t>(std::clamp<int64_t>(cutoff, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

PartitionManager::PartitionManager(Ref<Directory> directory, const WString& prefix, IndexSettings* settings,
                                   int32_t partitionId, bool rollBack)
    : partitionId_(partitionId),
      prefix_(prefix),
      directory_(std::move(directory)),
      memoryDirectory_(CreateRamDirectory()),
      settings_(settings),
      journal_(*directory_),
      list_(directory_, prefix_, settings, partitionId) {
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

Ref<RAMDirectory> PartitionManager::CreateRamDirectory() { return MakeRef<RAMDirectory>(); }

void PartitionManager::Open(bool rollBack) {
  if (list_.HasOldList()) {
    if (rollBack) {
      // The rebalance did not finish: the segments it listed go and the list
      // it saved comes back. Interrupted here, the next opening does the
      // same again.
      list_.DeleteListedSegments(list_.FileName(u""));
      list_.PutOldBack();
      OutputToLog(1, "Partition %d: the list of an unfinished rebalance was rolled back", partitionId_);
    } else {
      list_.CommitOld();
    }
  }
  LockScope lock(*this, kReadListBit);
  ExclusiveHold exclusive(operationLock_);
  SegmentList::Listed listed = list_.Load(directory_, partitionId_ != 0);
  segments_ = std::move(listed.segments);
  addedSegments_ = 0;
  documentCount_ = listed.documents;
  if (listed.found) segmentCounter_ = listed.counter;
  segmentCounter_ = list_.Tidy(segments_, listed.found, segmentCounter_);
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

uint64_t PartitionManager::GetIndexBytes() {
  SharedHold shared(operationLock_);
  uint64_t bytes = directory_->FileLengthIfAny(list_.FileName(u""));
  for (size_t i = 0; i + static_cast<size_t>(addedSegments_) < segments_.size(); ++i) {
    bytes += Segment::FileBytes(*segments_[i]->GetDirectory(), segments_[i]->GetName());
  }
  return bytes;
}

void PartitionManager::AddChangeListener(PartitionManagerChangeListener* listener) {
  MutexGuard guard(listenerLock_);
  listeners_.push_back(listener);
}

void PartitionManager::NotifyListeners(int32_t change, uint64_t searchablePlaces) {
  std::vector<PartitionManagerChangeListener*> listeners;
  {
    MutexGuard guard(listenerLock_);
    listeners = listeners_;
  }
  const PartitionChangeEvent event(change, partitionId_, searchablePlaces);
  for (PartitionManagerChangeListener* listener : listeners) listener->OnPartitionChange(event);
}

void PartitionManager::AddDocument(IDocumentBase* document) {
  if (document == nullptr) return;
  AddDocument(document, ReserveAddPlace());
}

void PartitionManager::AddDocument(IDocumentBase* document, uint64_t place) {
  MethodTrace trace(u"PartitionManager::AddDocument");
  Ref<Segment> segment;
  std::exception_ptr failure;
  try {
    const std::unique_ptr<IDocumentBase, InterfaceReleaser> owned(document);
    auto* internal = dynamic_cast<InternalDocumentBase*>(document);
    if (internal == nullptr) {
      throw ServerRuntimeError::WithText(kErrorInternal, u"The document cannot write itself into the index");
    }
    const WString name = NewSegmentName();
    Segment::DeleteFiles(*memoryDirectory_, name);
    try {
      internal->IndexDocument(memoryDirectory_, name, settings_);
      segment = MakeRef<Segment>(name, memoryDirectory_, settings_->AttributeManager, false);
    } catch (...) {
      Segment::DeleteFiles(*memoryDirectory_, name);
      throw;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The place is completed on every path, or the documents after it would
  // never be appended.
  appends_.Complete(place, std::move(segment), [this](Ref<Segment> next) { AppendAddedSegment(std::move(next)); });
  if (failure) std::rethrow_exception(failure);
}

void PartitionManager::GiveUpAddPlace(uint64_t place) {
  appends_.Complete(place, nullptr, [this](Ref<Segment> next) { AppendAddedSegment(std::move(next)); });
}

void PartitionManager::AppendAddedSegment(Ref<Segment> segment) {
  // Destroyed last: change 0 goes out after every lock is released,
  // whatever happened.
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
  // Counted with the segment in the list, never before: a merge takes the
  // places counted as on disk.
  if (!segment) {
    BeginAppend();
    ++appendedPlaces_;
    return;
  }
  // Begun under the update hold, so that a removal that finds the place no
  // longer withdrawable runs after the segment is in the list.
  LockScope lock(*this, kAddBit);
  if (!BeginAppend()) {
    segment->MarkForDeletion();
    ++appendedPlaces_;
    return;
  }
  {
    ExclusiveHold exclusive(operationLock_);
    segments_.push_back(segment);
    ++addedSegments_;
    ++documentCount_;
    ++appendedPlaces_;
  }
  OutputToLog(3, "New Document Segment Added %ls", segment->GetName());
  if (addedSegments_ < policyRetryAt_) return;
  try {
    MaybeMergeSegments();
  } catch (...) {
    // The documents stay in memory for a later merge. Not at every add: a
    // full disk would be written full again for each one.
    policyRetryAt_ = addedSegments_ + std::max<int32_t>(1, minMergeDocs_);
    throw;
  }
}

bool PartitionManager::BeginAppend() {
  MutexGuard guard(withdrawLock_);
  return withdrawnPlaces_.erase(appendsBegun_++) == 0;
}

bool PartitionManager::WithdrawAddPlace(uint64_t place) {
  MutexGuard guard(withdrawLock_);
  if (place < appendsBegun_) return false;
  withdrawnPlaces_.insert(place);
  return true;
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
  SegmentList::Durability written;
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
    // Whoever asked may not be there to tell (an add's merge): the
    // server's administrator learns it here.
    OutputToGeneralLog(
        "The index in %ls could not merge its segments: %ls; they stay as they were (%d documents wait in memory "
        "for a later flush)",
        FolderPathOf(*directory_), DescribeCurrentException(), addedSegments_);
    throw;
  }
  policyRetryAt_ = 0;

  std::vector<Ref<Segment>> sources;
  // The segments still in memory are the list's last ones, so every merge
  // takes them all: the documents of every place appended are on disk now
  // (appends wait for the update hold this merge runs under).
  const uint64_t searchablePlaces = appendedPlaces_;
  {
    MutexGuard listGuard(listLock_);
    DropCachedIndex();
    ExclusiveHold exclusive(operationLock_);
    sources.assign(segments_.begin() + static_cast<ptrdiff_t>(first), segments_.end());
    segments_ = std::move(next);
    addedSegments_ = 0;
    RecountDocuments();
  }
  if (written == SegmentList::Durability::Durable) {
    for (const Ref<Segment>& source : sources) source->MarkForDeletion();
  } else {
    awaitingDeletion_.insert(awaitingDeletion_.end(), sources.begin(), sources.end());
  }
  sources.clear();
  OutputToLog(3, "New segment ready");
  NotifyListeners(kPartitionSegmentsMerged, searchablePlaces);
  if (written != SegmentList::Durability::Durable) list_.ThrowNotDurable();
}

void PartitionManager::WriteSegments() {
  if (WriteSegmentsList(segments_) != SegmentList::Durability::Durable) list_.ThrowNotDurable();
}

SegmentList::Durability PartitionManager::WriteSegmentsList(const std::vector<Ref<Segment>>& segments) {
  MakeValuesDurable();
  const SegmentList::Durability written = list_.Write(segments, segmentCounter_);
  if (written == SegmentList::Durability::Durable) MarkAwaitingSources();
  return written;
}

void PartitionManager::MakeValuesDurable() {
  if (settings_->AttributeManager != nullptr) settings_->AttributeManager->MakeValuesDurable();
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

void PartitionManager::ReleaseReaders() {
  UpdateHold update(operationLock_);
  {
    MutexGuard listGuard(listLock_);
    ExclusiveHold exclusive(operationLock_);
    for (const Ref<Segment>& segment : segments_) segment->ReleaseReaders();
    DropCachedIndex();
  }
  // What stays open of the segments (their ".ddi", with the fingerprint
  // tables mapped from it) needs no descriptor until it is read again.
  directory_->ReleaseIdleDescriptors();
  for (const Ref<Segment>& segment : segments_) {
    if (segment->GetDirectory() != directory_) segment->GetDirectory()->ReleaseIdleDescriptors();
  }
  journal_.Close();
}

void PartitionManager::SetReadOnly(bool readOnly) {
  UpdateHold update(operationLock_);
  ExclusiveHold exclusive(operationLock_);
  for (const Ref<Segment>& segment : segments_) segment->SetReadOnly(readOnly);
}

void PartitionManager::WriteMergedCopy(const Ref<Directory>& target, int32_t first,
                                       ValueNumberTranslation* translation) {
  SharedHold shared(operationLock_);
  if (segments_.empty()) return;
  SegmentMerger merger;
  merger.AddSource(segments_.front());
  merger.SetTranslation(translation);
  const WString name = NewSegmentName();
  const WString listName = list_.FileName(u"");
  // Only a fresh name is written: the target may hold files of the name.
  Segment::DeleteFiles(*target, name);
  try {
    std::vector<SegmentsFileEntry> entries;
    if (merger.Merge(target, name, 0, first, SegmentMerger::kAllDocuments)) {
      entries.push_back({name, WString(), merger.GetDocumentsWritten()});
    }
    MakeValuesDurable();
    WriteSegmentsFile(*target, listName, segmentCounter_, entries);
  } catch (...) {
    Segment::DeleteFiles(*target, name);
    target->DeleteFile(listName);
    throw;
  }
}

std::vector<Ref<Segment>> PartitionManager::OpenPackageSegments(const WString& path) const {
  const Ref<Directory> source = settings_->System->OpenDirectory(path);
  SegmentsFileList list;
  std::vector<Ref<Segment>> opened;
  if (list_.ReadFile(*source, list).empty()) return opened;
  // The names come from a package: each must stay inside its folder.
  for (const SegmentsFileEntry& entry : list.entries) {
    if (!IsPlainFileName(entry.name)) {
      throw ServerRuntimeError::WithText(
          kErrorFileNotFound, FormatWide(u"The segments file in %ls lists the segment name \"%ls\", which is not a plain file "
                         u"name; no segment was taken",
                         path, entry.name));
    }
  }
  for (const SegmentsFileEntry& entry : list.entries) {
    opened.push_back(MakeRef<Segment>(entry.name, source, settings_->AttributeManager, false));
  }
  return opened;
}

std::vector<Ref<Segment>> PartitionManager::ReloadSegments(const WString& path) {
  std::vector<Ref<Segment>> reloaded = OpenPackageSegments(path);
  if (reloaded.empty()) return reloaded;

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
  return reloaded;
}

void PartitionManager::DropReloadedSegments(const std::vector<Ref<Segment>>& segments) {
  if (segments.empty()) return;
  LockScope lock(*this, kReadListBit);
  MutexGuard listGuard(listLock_);
  {
    ExclusiveHold exclusive(operationLock_);
    std::erase_if(segments_, [&segments](const Ref<Segment>& listed) {
      return std::any_of(segments.begin(), segments.end(),
                         [&listed](const Ref<Segment>& dropped) { return dropped.get() == listed.get(); });
    });
    RecountDocuments();
  }
  DropCachedIndex();
}

int32_t PartitionManager::RemoveDocument(const WString& url) {
  MethodTrace trace(u"PartitionManager::RemoveDocument");
  LockScope lock(*this, kRemoveBit);
  const uint64_t fingerprint = UrlFingerprint(url);
  const auto isUrl = [fingerprint](IIndex& index, int32_t document) { return index.HasUrl(document, fingerprint); };
  int32_t deleted = RemoveByTermLocked(UrlTerm(url), isUrl);
  if (const WString legacy = LegacyUrlTerm(url); !legacy.empty()) deleted += RemoveByTermLocked(legacy, isUrl);
  return deleted;
}

int32_t PartitionManager::RemoveDocumentsByTerm(const WString& term, std::vector<uint64_t>* deletedInMemory) {
  LockScope lock(*this, kRemoveBit);
  return RemoveByTermLocked(term, nullptr, deletedInMemory);
}

int32_t PartitionManager::RemoveByTermLocked(const WString& term,
                                             const std::function<bool(IIndex&, int32_t)>& isChosen,
                                             std::vector<uint64_t>* deletedInMemory) {
  int32_t deleted = 0;
  if (Ref<IIndex> index = GetIndexForUpdate()) deleted += DeleteHolders(*index, term, isChosen);
  // Documents added since the last merge are marked in their one-document
  // segments, so the merge leaves them out instead of bringing them back.
  for (size_t i = segments_.size() - static_cast<size_t>(addedSegments_); i < segments_.size(); ++i) {
    Segment& segment = *segments_[i];
    const int32_t here = DeleteHolders(segment, term, isChosen);
    deleted += here;
    if (here == 0 || deletedInMemory == nullptr || !segment.HasUrlFingerprints()) continue;
    const FingerprintTable& urls = segment.GetUrlFingerprints();
    for (int32_t u = 0; u < urls.Count(); ++u) {
      if (segment.GetDocumentState(urls.Document(u)) != kDocumentLive) deletedInMemory->push_back(urls.Fingerprint(u));
    }
  }
  if (deleted > 0) AddDeletedUrl(term);
  return deleted;
}

int32_t PartitionManager::PurgeOlderThan(int32_t days) {
  LockScope lock(*this, kRemoveBit);
  Ref<IIndex> index = GetIndexForUpdate();
  if (!index) return 0;
  // Definitions hold their names lower-cased, and the manager looks a sort
  // number up by the name exactly as given.
  const uint16_t attribute = settings_->AttributeManager != nullptr
                                 ? settings_->AttributeManager->GetAttributeId(u"__lmt")
                                 : kNoAttributeId;
  if (attribute == kNoAttributeId) return 0;
  const int32_t cutoff = AgeCutoff(days, settings_->System->Now());
  Ref<IDocDataReader> values = index->GetDocDataReader();
  if (!values) return 0;
  int32_t deleted = 0;
  const int maxDocument = index->GetMaxDocument();
  for (int document = 0; document < maxDocument; ++document) {
    if (index->GetDocumentState(document) != kDocumentLive) continue;
    const int32_t time = values->GetSortValue(document, attribute);
    // kNoSortValue (-1) and 0 (a segment without the column) carry no time.
    if (time <= 0 || time >= cutoff) continue;
    if (index->DeleteDocument(document)) ++deleted;
  }
  return deleted;
}

void PartitionManager::Purge() {
  LockScope lock(*this, kPurgeBit);
  // The empty list is on disk before a file of a listed segment goes: a
  // crash at any point leaves a list whose every segment exists, and the
  // next opening deletes the files the list no longer names (Tidy).
  const SegmentList::Durability written = WriteSegmentsList({});
  std::vector<Ref<Segment>> dropped;
  {
    MutexGuard listGuard(listLock_);
    ExclusiveHold exclusive(operationLock_);
    DropCachedIndex();
    dropped.swap(segments_);
    addedSegments_ = 0;
    documentCount_ = 0;
  }
  if (written == SegmentList::Durability::Durable) {
    // Each segment's files go when its last holder (a search) lets it go.
    for (const Ref<Segment>& segment : dropped) segment->MarkForDeletion();
  } else {
    awaitingDeletion_.insert(awaitingDeletion_.end(), dropped.begin(), dropped.end());
  }
  dropped.clear();
  WString model = prefix_;
  model.append(u"_model.dat");
  directory_->DeleteFile(model);
  // The removals of an emptied partition are no longer worth carrying.
  journal_.Delete();
  if (written != SegmentList::Durability::Durable) list_.ThrowNotDurable();
}

void PartitionManager::AddDeletedUrl(const WString& word) {
  if (!settings_->SaveDeltaInformation) return;
  journal_.Add(word, settings_->System->Now());
}

bool PartitionManager::ExportDeletedUrls(const Ref<Directory>& target, int32_t since) {
  std::vector<std::string> words;
  if (!ListDeletedUrls(since, words)) return false;
  WriteDeletedWords(*target, words);
  return !words.empty();
}

bool PartitionManager::ListDeletedUrls(int32_t since, std::vector<std::string>& words) {
  return journal_.ListWords(since, words);
}

void PartitionManager::ImportDeletedUrls(const Ref<Directory>& source) {
  ReadDeletedWords(*source, [this](const WString& word) {
    if (!word.empty()) RemoveDocumentsByTerm(word);
  });
}

}  // namespace Toveld
